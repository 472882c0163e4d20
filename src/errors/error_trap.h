// The one program-wide handler of failed operations: continue after the
// failed step, retry it after a pause, or report the failure and end the door.
#pragma once

#include <cstdint>
#include <string>

#include "errors/console.h"
#include "host/door_host.h"
#include "host/door_log.h"
#include "host/door_session.h"

namespace hrmd {

enum class TrapResult { kContinueAfter, kRetry };

// Whatever currently handles failures: the program-wide trap, or a
// temporary one put in its place for a while.
class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Decides what happens to a failure of number `errorNumber` at program
  // location `location`. May not return (the door is ended).
  virtual TrapResult handle(int16_t errorNumber, int location) = 0;
};

class ErrorTrap : public FailureHandler {
 public:
  ErrorTrap(DoorSession& session, DoorHost& host, Console& console, DoorLog& log = noDoorLog())
      : session_(session), host_(host), console_(console), log_(log) {}

  // Follows the error table: 53 continues after when expectedError is 53;
  // 57 continues after while retryCount < 10 when expectedError is 57; 63
  // and 70 are retried after retryWait while retryCount < 50 when
  // expectedError is 70; everything else is reported in three lines (each
  // also noted in the door log) and ends the door through abortSession
  // (does not return).
  TrapResult handle(int16_t errorNumber, int location) override;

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
