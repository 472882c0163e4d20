// The one mechanism every file and terminal operation of the door goes
// through: a failure is handed to the error trap, which decides whether the
// step is retried from its beginning or abandoned.
#pragma once

#include "errors/error_trap.h"
#include "host/operation_failed.h"

namespace hrmd {

// Runs `step` (a callable with no arguments). Returns true when it
// completed, false when it failed and the trap said to continue after it.
// A retry calls `step` again, with the same captured arguments; the retries
// of this one call add to the count the failure states. A report ends the
// door inside the trap and does not come back here.
template <typename Step>
bool runGuarded(ErrorTrap& trap, int location, Step&& step) {
  for (int16_t retries = 0;; ++retries) {
    try {
      step();
      return true;
    } catch (const OperationFailed& failure) {
      Prepared prepared = failure.prepared();
      prepared.retryCount = static_cast<int16_t>(prepared.retryCount + retries);
      if (trap.handle(failure.errorNumber(), location, prepared) == TrapResult::kRetry) continue;
      return false;
    }
  }
}

}  // namespace hrmd
