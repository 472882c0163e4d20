// The door's context for one call: the shared session block, the host, the
// clock, the error trap and the idle timer. Every host
// operation the screens use goes through here, so every failure reaches
// the error trap.
#pragma once

#include "errors/console.h"
#include "errors/error_trap.h"
#include "errors/guarded.h"
#include "host/clock.h"
#include "host/door_host.h"
#include "host/door_log.h"
#include "host/door_session.h"
#include "host/end_of_call.h"
#include "idle/idle_timer.h"

namespace hrmd {

class Door {
 public:
  Door(DoorSession& callSession, DoorHost& callHost, Clock& callClock, Console& callConsole,
       DoorLog& callLog = noDoorLog())
      : session(callSession),
        host(callHost),
        clock(callClock),
        console(callConsole),
        log(callLog),
        errorTrap(callSession, callHost, callConsole, callLog) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  DoorSession& session;
  DoorHost& host;
  Clock& clock;
  Console& console;
  DoorLog& log;         // the sysop's door log; notes nothing without --log
  ErrorTrap errorTrap;  // the program-wide trap; it notes failure reports in `log`

  // The last numbered program location passed, for failure reports.
  int location = 0;
  void passLocation(int where) { location = where; }

  // Runs `step` under the trap at location `where` (see runGuarded): true
  // when it completed, false when it was abandoned.
  template <typename Step>
  bool guarded(int where, Step&& step) {
    location = where;
    return runGuarded(errorTrap, where, step);
  }
  template <typename Step>
  bool guarded(Step&& step) {
    return runGuarded(errorTrap, location, step);
  }

  // The host's operations, each under the trap at the current location.
  bool write() {
    return guarded([&] { host.write(); });
  }
  bool writeLine() {
    return guarded([&] { host.writeLine(); });
  }
  bool writeLines(int count = 2) {
    return guarded([&] { host.writeLines(count); });
  }
  bool clearScreen() {
    return guarded([&] { host.clearScreen(); });
  }
  bool waitForKey() {
    return guarded([&] { host.waitForKey(); });
  }
  bool pollKey() {
    return guarded([&] { host.pollKey(); });
  }
  bool pollLineKey() {
    return guarded([&] { host.pollLineKey(); });
  }
  bool morePrompt() {
    return guarded([&] { host.morePrompt(); });
  }
  // A fixed pause, with what was printed before it on the caller's screen
  // (the title before its pause, say); keys typed meanwhile wait for the
  // next poll.
  bool pause(double seconds) {
    return guarded([&] { host.pause(seconds); });
  }
  [[noreturn]] void endSession() {
    host.endSession();
    // A host that came back from endSession still ends the call.
    throw EndOfCall{CallEnd::kReturnToBbs};
  }

  // The idle timer of the waiting screens (door/waiting.h).
  IdleTimer idle;
};

}  // namespace hrmd
