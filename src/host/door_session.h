// The one block of values that the door and its host share for a call.
#pragma once

#include <cstdint>
#include <string>

namespace hrmd {

struct DoorSession {
  // Identity, filled by start-up before startSession. programName names the
  // door in failure reports, versionText is shown in the title.
  std::string programName;
  std::string versionText;

  // Values of the call, filled by the host in startSession.
  std::string callerName;
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  int16_t minutesLeft = 0;  // kept current by the host
  int colourOn = 1;         // 1 colour on, 0 off; flipped by toggleColour

  // Output state. Every print sends outputText (then empties it) in `colour`;
  // centreNext and alertNext last for one print.
  std::string outputText;
  int colour = 7;  // 1 to 7
  int centreNext = 0;
  int alertNext = 0;

  // Input state: the last key and the line typed so far.
  std::string keyText;
  std::string lineText;

  int16_t hostReady = 0;  // 1 while output through the host works
};

}  // namespace hrmd
