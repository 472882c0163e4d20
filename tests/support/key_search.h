// The door's search of one typed text, through the door's own functions
// (the text as compared, the group lookup, the run's positions and the
// scan), without the screens, for tests and benchmarks of the database.
#pragma once

#include <string_view>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/run_scan.h"
#include "nodedb/sort_key.h"

namespace hrmd::testing {

// The record numbers a search for `typed` selects, in the key's order.
// The database's layout (db.layout()) gives the files and the text;
// `buffer` is sized for the database first, as the door sizes its own.
inline std::vector<int> doorSearch(NodeDatabase& db, SortKey key, std::string_view typed,
                                   IndexBuffer& buffer) {
  const Layout& layout = db.layout();
  buffer.sizeFor(layout, db.recordCount());
  const std::string text = layout.searchTextFor(key, typed);
  std::vector<int> selected;
  const KeyRange range = findKeyRange(db.files(), layout, key, text, db.recordCount());
  if (!range.found) return selected;
  loadIndexRange(db.files(), layout, key, range, buffer);
  scanRun(db, key, text, range, buffer, selected);
  return selected;
}

}  // namespace hrmd::testing
