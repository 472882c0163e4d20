// The values of one call that the host hands to the door in startSession,
// once they have been gathered from the drop file, the command line and the
// defaults.
#pragma once

#include <cstdint>
#include <string>

namespace hrmd {

struct CallValues {
  std::string callerName;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  int16_t minutesLeft = 60;  // at the start of the call
  bool ansi = true;          // the caller's terminal understands ANSI sequences
};

}  // namespace hrmd
