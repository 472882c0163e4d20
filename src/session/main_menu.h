// The main menu: the hub of the door.
#pragma once

#include "door/door.h"
#include "door/place.h"

namespace hrmd {

// Draws the menu and waits for A to J. Returns a key menu, the main menu
// again (after help or the colour toggle), the good-bye (exit confirmed) or
// the main menu (exit declined).
Place mainMenu(Door& door);

}  // namespace hrmd
