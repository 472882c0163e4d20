#include "search/record_search.h"

#include <string>

#include "errors/locations.h"
#include "nodedb/key_search.h"
#include "search/notices.h"

namespace hrmd {

Place runSearch(Door& door, NodeDatabase& database, SearchState& search, SortKey key,
                std::string_view typed) {
  showWorkingNotice(door);
  const Layout& layout = database.layout();
  search.sizeFor(database);
  const std::string text = layout.searchTextFor(key, typed);
  search.searchText = layout.noticeTextFor(key, typed);
  Selection& selection = search.selection;
  selection.records.clear();

  KeySearch keySearch(database, key, text, search.indexBuffer);
  if (!door.guarded(location::kGroupLookup, [&] { keySearch.findRange(); })) {
    return Place::keyMenu(key);
  }
  if (keySearch.found()) {
    if (!door.guarded(location::kIndexRange, [&] { keySearch.loadRun(); })) {
      return Place::keyMenu(key);
    }
    if (!door.guarded(location::kSearchScan,
                      [&] { keySearch.select(selection.records.recordNumbers()); })) {
      return Place::keyMenu(key);
    }
  }
  if (selection.records.count() == 0) return Place::noMatch(key);
  selection.key = key;
  selection.origin = Place::searchEntry(key);
  return Place::browse();
}

}  // namespace hrmd
