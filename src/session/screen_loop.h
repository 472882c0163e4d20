// The one loop that runs the door's screens: each returns the next place.
#pragma once

#include "door/place.h"
#include "session/call.h"

namespace hrmd {

// Runs one place and returns the next.
Place runPlace(Call& call, const Place& place);

// Runs places from `first` until the call ends, turning an idle time-out
// anywhere into the good-bye; a call whose good-bye came so ends with
// kIdleTimeOut instead of kReturnToBbs. Returns only by EndOfCall.
[[noreturn]] void runScreenLoop(Call& call, Place first);

}  // namespace hrmd
