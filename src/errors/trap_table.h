// What the error trap does with a failure: a pure function of the failure
// number, the marker of what the failing operation was prepared for, and
// the retry count, whose rows are the door's failure table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hrmd {

enum class TrapAction {
  kReport,              // the three report lines, then abortSession
  kContinueAfter,       // the failed step is abandoned; the next one runs
  kSendPendingAndGoOn,  // the pending text goes out as a line, then as kContinueAfter
  kRetryAfterWait,      // a pause of kRetryWaitSeconds, then the step again
};

// The pause before each retry.
constexpr double kRetryWaitSeconds = 3;

struct TrapRow {
  int16_t errorNumber;
  int16_t marker;      // the failure the operation must have been prepared for
  int16_t retryLimit;  // the row holds while retryCount is below it; 0: no limit
  TrapAction action;
};

// Every failure that matches no row is reported. The stream host prepares
// only for 57 (a frame the caller did not take); the other rows stand for
// any host or file step that prepares for a missing file or a locked one.
inline constexpr TrapRow kTrapRows[] = {
    {53, 53, 0, TrapAction::kSendPendingAndGoOn},
    {57, 57, 10, TrapAction::kContinueAfter},
    {63, 70, 50, TrapAction::kRetryAfterWait},  // a record read while a file is locked
    {70, 70, 50, TrapAction::kRetryAfterWait},
};

// trapAction takes the first row of a failure's number, so a second row for
// one number could never hold: each number has one row.
constexpr bool eachNumberHasOneRow(std::span<const TrapRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      if (rows[i].errorNumber == rows[j].errorNumber) return false;
    }
  }
  return true;
}
static_assert(eachNumberHasOneRow(kTrapRows), "kTrapRows holds two rows for one failure number");

// The action for a failure of number `errorNumber` from an operation
// prepared for `marker` (0: for nothing) after `retryCount` such failures
// in a row.
TrapAction trapAction(int16_t errorNumber, int16_t marker, int retryCount);

}  // namespace hrmd
