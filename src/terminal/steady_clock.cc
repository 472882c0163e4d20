#include "terminal/steady_clock.h"

#include <chrono>

namespace hrmd {

double SteadyClock::now() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(t).count();
}

}  // namespace hrmd
