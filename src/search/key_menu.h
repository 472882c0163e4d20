// The seven sort-key menus, one routine driven by a per-key table.
#pragma once

#include "door/door.h"
#include "door/place.h"

namespace hrmd {

// Draws the key's menu (its banner counts `recordCount` records) and waits
// for 1 to 4. Returns list-all, the search entry, the key menu again (after
// help) or the main menu.
Place showKeyMenu(Door& door, SortKey key, int recordCount);

}  // namespace hrmd
