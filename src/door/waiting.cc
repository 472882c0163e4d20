#include "door/waiting.h"

#include <limits>

#include "host/end_of_call.h"

namespace hrmd {

void beginInputWait(Door& door) {
  door.session.lineText.clear();
  door.session.keyText.clear();
  door.idle.start(door.clock.now());
}

void restartIdleTimer(Door& door) {
  door.idle.restart(door.clock.now());
}

double idleDeadline(const Door& door) {
  if (!door.session.lineText.empty()) return std::numeric_limits<double>::infinity();
  return door.idle.nextDeadline();
}

namespace {

template <typename Poll>
const std::string& pollWith(Door& door, Poll&& poll) {
  door.session.keyText.clear();
  door.host.wakeBy(idleDeadline(door));
  poll();
  if (!door.session.keyText.empty()) restartIdleTimer(door);
  return door.session.keyText;
}

}  // namespace

const std::string& pollForKey(Door& door) {
  return pollWith(door, [&] { door.pollKey(); });
}

const std::string& pollForLineKey(Door& door) {
  return pollWith(door, [&] { door.pollLineKey(); });
}

void idleCheck(Door& door) {
  const double now = door.clock.now();
  switch (door.idle.check(now)) {
    case IdleTimer::Due::kTimeOut:
      throw EndOfCall{CallEnd::kIdleTimeOut};
    case IdleTimer::Due::kWarning:
      door.session.alertNext = 1;
      door.write();
      break;
    case IdleTimer::Due::kNothing:
      break;
  }
  if (!door.session.keyText.empty() || !door.session.lineText.empty()) door.idle.start(now);
}

}  // namespace hrmd
