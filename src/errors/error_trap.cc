#include "errors/error_trap.h"

#include <string>

#include "errors/error_numbers.h"
#include "errors/trap_table.h"
#include "host/end_of_call.h"
#include "text/number_forms.h"

namespace hrmd {

TrapResult ErrorTrap::handle(int16_t errorNumber, int location, Prepared prepared) {
  switch (trapAction(errorNumber, prepared.marker, prepared.retryCount)) {
    case TrapAction::kSendPendingAndGoOn:
      // The pending text goes out as a line whatever hostReady says; if the
      // host cannot send it, the console gets it.
      try {
        host_.writeLine();
        host_.flush();
      } catch (const OperationFailed&) {
        showFailureLine();
      }
      return TrapResult::kContinueAfter;
    case TrapAction::kContinueAfter:
      return TrapResult::kContinueAfter;
    case TrapAction::kRetryAfterWait:
      host_.retryWait(kRetryWaitSeconds);
      return TrapResult::kRetry;
    case TrapAction::kReport:
      break;
  }
  report(errorNumber, location);
}

void ErrorTrap::report(int16_t errorNumber, int location) {
  reportLine(std::string(errorMessage(errorNumber)));
  reportLine("Please notify SysOp: Program failure in Main Module of " + session_.programName +
             ".");
  reportLine("Error #" + signedForm(errorNumber) + " in line" + signedForm(location) + ".");
  host_.abortSession();
  // A host that came back from abortSession still ends the call.
  throw EndOfCall{CallEnd::kAborted};
}

void ErrorTrap::reportLine(std::string line) {
  log_.note(failureText(line));
  session_.outputText = std::move(line);
  showFailureLine();
}

void ErrorTrap::showFailureLine() {
  if (session_.hostReady == 1) {
    const std::string line = session_.outputText;
    try {
      // Sent at once, so a host that can no longer send is noticed at this
      // line and the rest of the report goes to the console.
      host_.writeLine();
      host_.flush();
      return;
    } catch (const OperationFailed&) {
    } catch (const EndOfCall&) {
    }
    // The host failed while reporting: the rest of the report goes to the
    // console, and so does this line.
    session_.hostReady = 0;
    session_.outputText = line;
  }
  console_.writeLine(session_.outputText);
  session_.outputText.clear();
}

}  // namespace hrmd
