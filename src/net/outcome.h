// How a try of one telnet address ended, for the probe and the gateway
// alike.
#pragma once

#include <string_view>

namespace hrmd::net {

enum class Outcome {
  kAnswered,      // connected, and the board sent a byte within the wait
  kSilent,        // connected, and nothing came
  kRefused,       // every address tried refused the connection
  kNoAnswer,      // the connection did not complete within the wait
  kNameNotFound,  // the name did not resolve
  kNotAllowed,    // every address is one the rules refuse: nothing tried
};

// "answered", "silent", "refused", "no answer", "name not found", "not
// allowed".
std::string_view outcomeName(Outcome outcome);

}  // namespace hrmd::net
