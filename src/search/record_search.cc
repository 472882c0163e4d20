#include "search/record_search.h"

#include <string>

#include "door/call_state.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "search/search_rules.h"
#include "search/selection.h"
#include "search/selection_list.h"

namespace hrmd {

namespace {

// Byte for byte; a field cannot begin with a text longer than itself.
bool fieldBeginsWith(std::string_view field, std::string_view searchText) {
  return field.size() >= searchText.size() && field.substr(0, searchText.size()) == searchText;
}

// The scan's stop: the run is in the key's order, so once a field begins
// with a later character than the text, no later record can match.
bool pastTheText(std::string_view field, std::string_view searchText) {
  if (field.empty() || searchText.empty()) return false;
  return static_cast<unsigned char>(field[0]) > static_cast<unsigned char>(searchText[0]);
}

}  // namespace

Place runSearch(CallState& state, SortKey key, std::string_view typed) {
  Door& door = state.door;
  const SearchRules& rules = searchRules(key);
  showWorkingNotice(state);
  state.searchText = rules.entryFolded ? foldUpper(typed) : std::string(typed);
  const std::string& text = state.searchText;
  state.selection.clear();

  KeyRange range;
  const int recordCount = state.database.recordCount();
  if (!door.guarded(location::kGroupLookup,
                    [&] { range = findKeyRange(key, text, recordCount); })) {
    return Place::keyMenu(key);
  }
  if (range.found) {
    if (!door.guarded(location::kIndexRange,
                      [&] { loadIndexRange(key, range, state.indexBuffer); })) {
      return Place::keyMenu(key);
    }
    door.passLocation(location::kSearchScan);
    std::string field;
    for (int p = range.first; p <= range.last; ++p) {
      const int recordNumber = state.indexBuffer.at(p);
      if (!door.guarded([&] {
            field = state.database.readNodeRecord(recordNumber).field[rules.fieldCompared];
          })) {
        return Place::keyMenu(key);
      }
      if (rules.fieldFolded) field = foldUpper(field);
      if (rules.earlyStop && pastTheText(field, text)) break;
      if (fieldBeginsWith(field, text) && !state.selection.append(recordNumber)) break;
    }
  }
  if (state.selection.count() == 0) return Place::noMatch(key);
  state.currentKey = key;
  state.browseOrigin = Place::searchEntry(key);
  return Place::browse();
}

}  // namespace hrmd
