#include "search/record_search.h"

#include <string>

#include "door/call_state.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/run_scan.h"
#include "search/selection.h"
#include "search/selection_list.h"

namespace hrmd {

Place runSearch(CallState& state, SortKey key, std::string_view typed) {
  Door& door = state.door;
  showWorkingNotice(state);
  state.searchText = searchTextFor(key, typed);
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
    if (!door.guarded(location::kSearchScan, [&] {
          scanRun(state.database, key, text, range, state.indexBuffer,
                  state.selection.recordNumbers());
        })) {
      return Place::keyMenu(key);
    }
  }
  if (state.selection.count() == 0) return Place::noMatch(key);
  state.currentKey = key;
  state.browseOrigin = Place::searchEntry(key);
  return Place::browse();
}

}  // namespace hrmd
