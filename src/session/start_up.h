// The door's first seconds: its identity, the host started, the title
// block, the database check, and the data file opened.
#pragma once

#include "door/place.h"
#include "session/call.h"

namespace hrmd {

// The BBS name is shown with at most this many characters.
constexpr size_t kBbsNameLimit = 30;

// Runs start-up and returns the first place of the screen loop (the main
// menu). Ends the call (EndOfCall) when the database is missing or a
// failure is reported.
Place startUp(Call& call);

}  // namespace hrmd
