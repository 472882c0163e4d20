// The way out of the door: the exit question, the good-bye and the return
// to the BBS.
#pragma once

#include "session/door_state.h"

namespace hrmd {

enum class ExitAnswer { kLeave, kStay };

// Asks "Are you sure you want to exit Harrowmeldine?" and waits for Y or N
// (either case). An idle time-out ends the call through EndOfCall.
ExitAnswer confirmExit(DoorState& state);
// Closes the database files, the good-bye lines, the title block again, then
// returnToBbs. Never returns.
[[noreturn]] void sayGoodbye(DoorState& state);
// "Returning to " + the BBS name + the attribute reset, then endSession.
// Never returns.
[[noreturn]] void returnToBbs(Door& door);

}  // namespace hrmd
