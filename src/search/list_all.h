// List-all: every record of a key's position file, in the key's order.
#pragma once

#include "door/door.h"
#include "door/place.h"
#include "nodedb/node_database.h"
#include "search/search_state.h"

namespace hrmd {

// Shows "Working!", fills the selection from the positions of the whole
// position file that hold record numbers (at most the record count of
// `database`) and returns the browse place (the selection's origin is the key's
// menu). With nothing to browse it shows the no-match notice naming the key
// and returns the key's menu; when the error trap abandoned the read it
// returns the menu at once.
Place listAllRecords(Door& door, NodeDatabase& database, SearchState& search, SortKey key);

}  // namespace hrmd
