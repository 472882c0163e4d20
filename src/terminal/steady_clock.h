// The real clock of a call.
#pragma once

#include "host/clock.h"

namespace hrmd {

// std::chrono::steady_clock, so midnight needs no care.
class SteadyClock : public Clock {
 public:
  double now() override;
};

}  // namespace hrmd
