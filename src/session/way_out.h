// The way out of the door: the exit question, the good-bye and the return
// to the BBS.
#pragma once

#include "session/door_state.h"

namespace hrmd {

enum class ExitAnswer { kLeave, kStay };

// Asks "Are you sure you want to exit Harrowmeldine?" and waits for Y or N
// (either case); every other key is ignored but restarts the idle timer.
// Leaves the "Press (Y) or (N)" line unended: the next screen clears. An
// idle time-out ends the wait through EndOfCall{kIdleTimeOut}, which the
// screen loop turns into the good-bye.
ExitAnswer confirmExit(DoorState& state);

// Closes the data file, says good-bye to the caller by name, names the
// sysop, shows the title block again, then returnToBbs. Never returns.
[[noreturn]] void sayGoodbye(DoorState& state);

// "Returning to " (in the colour the preceding output left current), then
// the BBS name and the attribute reset ESC "[;0;m" in colour 7, the last
// text the door sends; a one-second pause, then endSession. Never returns.
[[noreturn]] void returnToBbs(Door& door);

}  // namespace hrmd
