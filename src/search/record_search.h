// The search a key's entry starts: the run of candidate positions from the
// key's index files, then a scan of those records for the ones whose key
// field begins with the search text.
#pragma once

#include <string_view>

#include "door/door.h"
#include "door/place.h"
#include "nodedb/node_database.h"
#include "search/search_state.h"

namespace hrmd {

// Shows "Working!", folds `typed` as the key's rules say, and fills the
// selection with the matching records in the key's order. Returns the
// browse place (the selection's origin is the key's search entry), the
// no-match place (searchText = the text the notice shows), or the key's menu
// when the error trap abandoned a file step, since a half-read search
// proves nothing.
Place runSearch(Door& door, NodeDatabase& database, SearchState& search, SortKey key,
                std::string_view typed);

}  // namespace hrmd
