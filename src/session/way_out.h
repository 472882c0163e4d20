// The way out of the door: the good-bye and the return to the BBS.
#pragma once

#include "door/door.h"
#include "nodedb/node_database.h"

namespace hrmd {

// Closes the data file, says good-bye to the caller by name, names the
// sysop, shows the title block again, then returnToBbs. Never returns.
[[noreturn]] void sayGoodbye(Door& door, NodeDatabase& database);

// "Returning to " (in the colour the preceding output left current), then
// the BBS name and the attribute reset ESC "[;0;m" in colour 7, the last
// text the door sends; a one-second pause, then endSession. Never returns.
[[noreturn]] void returnToBbs(Door& door);

}  // namespace hrmd
