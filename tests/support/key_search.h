// The door's search of one typed text, through the door's own steps (the
// text as compared, then KeySearch: the group lookup, the run's positions
// and the selection), without the screens, for tests and benchmarks of the
// database.
#pragma once

#include <string_view>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/key_search.h"
#include "nodedb/node_database.h"
#include "nodedb/sort_key.h"

namespace hrmd::testing {

// The record numbers a search for `typed` selects, in the key's order.
// The database's layout (db.layout()) gives the files and the text;
// `buffer` is sized for the database first, as the door sizes its own.
inline std::vector<int> doorSearch(NodeDatabase& db, SortKey key, std::string_view typed,
                                   IndexBuffer& buffer) {
  std::vector<int> selected;
  KeySearch(db, key, db.layout().searchTextFor(key, typed), buffer).run(selected);
  return selected;
}

}  // namespace hrmd::testing
