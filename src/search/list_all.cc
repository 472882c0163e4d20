#include "search/list_all.h"

#include "errors/locations.h"
#include "nodedb/index_lookup.h"
#include "search/notices.h"

namespace hrmd {

Place listAllRecords(Door& door, NodeDatabase& database, SearchState& search, SortKey key) {
  Selection& selection = search.selection;
  selection.key = key;
  showWorkingNotice(door);
  if (!door.guarded(location::kWholeIndex, [&] {
        loadWholeIndex(database.files(), database.layout(), key, database.recordCount(),
                       search.wholeIndex);
      })) {
    // The trap gave up on the position file: nothing trustworthy to browse.
    return Place::keyMenu(key);
  }
  // Only the positions that hold record numbers are browsed: the smaller of
  // the record count and the entries the file really holds (loadWholeIndex
  // keeps no more), so a position file longer or shorter than the data file
  // never lets the browser read a position that was never filled.
  const std::vector<int>& whole = search.wholeIndex.recordNumbers;
  selection.records.recordNumbers().assign(whole.begin(), whole.end());
  if (selection.records.count() == 0) {
    // An empty position file (or database) has nothing to browse: the
    // caller hears and reads that nothing matched, then gets the menu back.
    showNoMatchNotice(door, sortKeyInfo(key).displayName);
    return Place::keyMenu(key);
  }
  selection.origin = Place::keyMenu(key);
  return Place::browse();
}

}  // namespace hrmd
