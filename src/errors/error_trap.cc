#include "errors/error_trap.h"

#include <string>

#include "host/end_of_call.h"
#include "host/error_numbers.h"
#include "host/operation_failed.h"
#include "text/number_forms.h"

namespace hrmd {

TrapResult ErrorTrap::handle(int16_t errorNumber, int location) {
  const int16_t number = errorNumber;
  switch (number) {
    case kFileNotFound:
      if (session_.expectedError == kFileNotFound) {
        // The pending text goes out as a line whatever hostReady says; if
        // the host cannot send it, the console gets it.
        try {
          host_.writeLine();
          host_.flush();
        } catch (const OperationFailed&) {
          showFailureLine();
        }
        session_.expectedError = 1;
        return TrapResult::kContinueAfter;
      }
      break;
    case kCommPortIo:
      if (session_.expectedError == kCommPortIo && session_.retryCount < 10) {
        ++session_.retryCount;
        session_.expectedError = 1;
        return TrapResult::kContinueAfter;
      }
      break;
    case kBadRecordNumber:
    case kPermissionDenied:
      if (session_.expectedError == kPermissionDenied && session_.retryCount < 50) {
        ++session_.retryCount;
        session_.retryDelay = 3;
        host_.retryWait(session_.retryDelay);
        return TrapResult::kRetry;
      }
      break;
    default:
      break;
  }
  report(number, location);
}

void ErrorTrap::report(int16_t errorNumber, int location) {
  reportLine(std::string(errorMessage(errorNumber)));
  reportLine("Please notify SysOp: Program failure in Main Module of " + session_.programName +
             ".");
  reportLine("Error #" + signedForm(errorNumber) + " in line" + signedForm(location) + ".");
  session_.expectedError = errorNumber;
  session_.retryCount = -1;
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
