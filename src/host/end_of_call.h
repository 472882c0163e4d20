// The single mechanism that leaves every screen at once.
#pragma once

namespace hrmd {

// Why the call is being unwound to the screen loop.
enum class CallEnd {
  kIdleTimeOut,  // no key for too long: the screen loop runs the good-bye, and
                 // the call then ends for this reason (exit status 0)
  kReturnToBbs,  // endSession: the caller is back at the BBS (exit status 0)
  kAborted,      // abortSession after a reported failure (exit status 1)
  kHungUp,       // end of input, failed write, SIGHUP or SIGTERM (exit status 3)
  kTimeUp,       // the caller's minutes ran out (exit status 4)
};

// Thrown to unwind to the screen loop; nothing below main catches it except
// the loop (which turns kIdleTimeOut into the good-bye) and code that must
// clean up and rethrow.
struct EndOfCall {
  CallEnd reason;
};

// The process exit status for a way the call ended.
inline int exitStatusFor(CallEnd reason) {
  switch (reason) {
    case CallEnd::kReturnToBbs:
      return 0;
    case CallEnd::kAborted:
      return 1;
    case CallEnd::kHungUp:
      return 3;
    case CallEnd::kTimeUp:
      return 4;
    case CallEnd::kIdleTimeOut:
      return 0;
  }
  return 1;
}

}  // namespace hrmd
