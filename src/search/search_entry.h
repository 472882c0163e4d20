// The search entry of a key and the search it starts.
#pragma once

#include "door/door.h"
#include "door/place.h"
#include "nodedb/node_database.h"
#include "search/search_state.h"

namespace hrmd {

// Draws the key's entry screen and takes the typed text. Enter on an empty
// entry returns the key's menu; Enter with text searches (runSearch) and
// returns the browse place or the no-match place.
Place runSearchEntry(Door& door, NodeDatabase& database, SearchState& search, SortKey key);

}  // namespace hrmd
