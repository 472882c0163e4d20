// The seven sort-key menus, one routine driven by a per-key table.
#pragma once

#include "door/place.h"

namespace hrmd {

struct CallState;

// Sets the current key, draws the key's menu and waits for 1 to 4. Returns
// list-all, the search entry, the key menu again (after help) or the main
// menu.
Place showKeyMenu(CallState& state, SortKey key);

}  // namespace hrmd
