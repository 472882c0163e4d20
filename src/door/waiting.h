// What the door's waiting screens share: the idle timer with its four
// warnings and its time-out, fixed pauses, the erase of an over-long typed
// character, upper-case folding and the colour toggle.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"

namespace hrmd {

// Idle limits in seconds; every comparison is "more than".
constexpr double kIdleWarningSeconds[4] = {180, 210, 240, 270};
constexpr double kIdleTimeOutSeconds = 300;

// Empties lineText and keyText and starts a new idle stretch.
void beginInputWait(Door& door);
// A key came: the idle stretch starts again (the warnings given stay counted
// until the next idleCheck sees the key).
void restartIdleTimer(Door& door);
// One poll of a screen waiting for a key: keyText is emptied first (so a
// poll the trap abandoned brings no stale key), then pollKey, then the idle
// timer restarts if any key came. Returns keyText.
const std::string& pollForKey(Door& door);
// Gives at most one audible warning, and ends the waiting screen with
// EndOfCall{kIdleTimeOut} (the screen loop then runs the good-bye) after more
// than 300 idle seconds. While keyText or lineText holds text the stretch
// starts again, so a caller who has typed something is never timed out.
void idleCheck(Door& door);
// Returns after `seconds` on the door's clock; reads nothing from the
// caller, but ends promptly if the call ends meanwhile.
void pauseSeconds(Door& door, double seconds);
// Backspace, space, backspace with the alert: the character before the
// cursor disappears.
void eraseLastTyped(Door& door);
// 1 becomes 0 and 0 becomes 1; any other value stays.
void toggleColour(DoorSession& session);

}  // namespace hrmd
