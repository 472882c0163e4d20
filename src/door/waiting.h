// How the door's waiting screens wait for a key: polls that sleep until a
// key or the idle timer's next deadline, and the timer's four warnings and
// its time-out.
#pragma once

#include <string>

#include "door/door.h"

namespace hrmd {

// Empties lineText and keyText and starts a new idle stretch.
void beginInputWait(Door& door);
// A key came: the idle stretch starts again (the warnings given stay counted
// until the next idleCheck sees the key).
void restartIdleTimer(Door& door);
// One poll of a screen waiting for a key: keyText is emptied first (so a
// poll the trap abandoned brings no stale key), then the host sleeps until
// a key comes or the idle timer has something to do (see idleDeadline), and
// the idle timer restarts if a key came. Returns keyText.
const std::string& pollForKey(Door& door);
// The same with pollLineKey, for the search entry (lineText is kept).
const std::string& pollForLineKey(Door& door);
// The moment the next idleCheck can give a warning or time out: the timer's
// next deadline, or never while lineText holds typed text (the stretch then
// starts again at every check).
double idleDeadline(const Door& door);
// Gives at most one audible warning, and ends the waiting screen with
// EndOfCall{kIdleTimeOut} (the screen loop then runs the good-bye) after more
// than 300 idle seconds. While keyText or lineText holds text the stretch
// starts again, so a caller who has typed something is never timed out.
void idleCheck(Door& door);

}  // namespace hrmd
