// The one loop that runs the door's screens: each returns the next place.
#pragma once

#include "door/call_state.h"
#include "door/place.h"

namespace hrmd {

// Runs one place and returns the next.
Place runPlace(CallState& state, const Place& place);

// Runs places from `first` until the call ends, turning an idle time-out
// anywhere into the good-bye; a call whose good-bye came so ends with
// kIdleTimeOut instead of kReturnToBbs. Returns only by EndOfCall.
[[noreturn]] void runScreenLoop(CallState& state, Place first);

}  // namespace hrmd
