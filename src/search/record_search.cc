#include "search/record_search.h"

#include <string>

#include "errors/locations.h"
#include "nodedb/index_lookup.h"
#include "nodedb/run_scan.h"
#include "search/notices.h"

namespace hrmd {

Place runSearch(Door& door, NodeDatabase& database, SearchState& search, SortKey key,
                std::string_view typed) {
  showWorkingNotice(door);
  const Layout& layout = database.layout();
  search.sizeFor(database);
  search.searchText = layout.searchTextFor(key, typed);
  const std::string& text = search.searchText;
  Selection& selection = search.selection;
  selection.records.clear();

  KeyRange range;
  const int recordCount = database.recordCount();
  if (!door.guarded(location::kGroupLookup, [&] {
        range = findKeyRange(database.files(), layout, key, text, recordCount);
      })) {
    return Place::keyMenu(key);
  }
  if (range.found) {
    if (!door.guarded(location::kIndexRange, [&] {
          loadIndexRange(database.files(), layout, key, range, search.indexBuffer);
        })) {
      return Place::keyMenu(key);
    }
    if (!door.guarded(location::kSearchScan, [&] {
          scanRun(database, key, text, range, search.indexBuffer,
                  selection.records.recordNumbers());
        })) {
      return Place::keyMenu(key);
    }
  }
  if (selection.records.count() == 0) return Place::noMatch(key);
  selection.key = key;
  selection.origin = Place::searchEntry(key);
  return Place::browse();
}

}  // namespace hrmd
