// The one program-wide handler of failed operations: continue after the
// failed step, retry it after a pause, or report the failure and end the door.
#pragma once

#include <cstdint>
#include <string>

#include "errors/console.h"
#include "host/door_host.h"
#include "host/door_log.h"
#include "host/door_session.h"
#include "host/operation_failed.h"

namespace hrmd {

enum class TrapResult { kContinueAfter, kRetry };

class ErrorTrap {
 public:
  ErrorTrap(DoorSession& session, DoorHost& host, Console& console, DoorLog& log = noDoorLog())
      : session_(session), host_(host), console_(console), log_(log) {}

  // Decides what happens to failure `errorNumber` at program location
  // `location`, from an operation prepared as `prepared` says, by the
  // failure table (errors/trap_table.h). A retry waits first; a report
  // shows three lines (each also noted in the door log) and ends the door
  // through abortSession: then it does not return.
  TrapResult handle(int16_t errorNumber, int location, Prepared prepared = {});

 private:
  [[noreturn]] void report(int16_t errorNumber, int location);
  // Notes `line` in the log and shows it (see showFailureLine).
  void reportLine(std::string line);
  // Sends outputText as one line: through the host while hostReady is 1 and
  // the host still works, to the console otherwise. Never throws.
  void showFailureLine();

  DoorSession& session_;
  DoorHost& host_;
  Console& console_;
  DoorLog& log_;
};

}  // namespace hrmd
