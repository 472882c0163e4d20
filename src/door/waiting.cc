#include "door/waiting.h"

#include <algorithm>

#include "host/end_of_call.h"

namespace hrmd {

void beginInputWait(Door& door) {
  door.session.lineText.clear();
  door.session.keyText.clear();
  door.idleStart = door.clock.now();
  door.idleWarnings = 0;
}

void restartIdleTimer(Door& door) {
  door.idleStart = door.clock.now();
}

const std::string& pollForKey(Door& door) {
  door.session.keyText.clear();
  door.pollKey();
  if (!door.session.keyText.empty()) restartIdleTimer(door);
  return door.session.keyText;
}

namespace {

void alert(Door& door) {
  door.session.alertNext = 1;
  door.write();
}

}  // namespace

void idleCheck(Door& door) {
  const double now = door.clock.now();
  const double idle = now - door.idleStart;
  if (idle > kIdleTimeOutSeconds) throw EndOfCall{CallEnd::kIdleTimeOut};
  for (int warning = 3; warning >= 0; --warning) {
    if (idle > kIdleWarningSeconds[warning] && door.idleWarnings == warning) {
      door.idleWarnings = warning + 1;
      alert(door);
      break;
    }
  }
  if (!door.session.keyText.empty() || !door.session.lineText.empty()) {
    door.idleStart = now;
    door.idleWarnings = 0;
  }
}

void pauseSeconds(Door& door, double seconds) {
  // Slept in short slices so that a hang-up or a signal from the BBS ends
  // the call within a tenth of a second even during the three-second pause.
  constexpr double kSlice = 0.1;
  const double start = door.clock.now();
  for (;;) {
    const double left = seconds - (door.clock.now() - start);
    if (left <= 0) return;
    door.clock.sleepFor(std::min(left, kSlice));
    door.host.checkCall();
  }
}

void eraseLastTyped(Door& door) {
  door.session.outputText = "\b \b";
  door.session.alertNext = 1;
  door.write();
}

void toggleColour(DoorSession& session) {
  if (session.colourOn == 1) {
    session.colourOn = 0;
  } else if (session.colourOn == 0) {
    session.colourOn = 1;
  }
}

}  // namespace hrmd
