#include "host/clock.h"

#include <time.h>

#include <chrono>
#include <cmath>

namespace hrmd {

double SteadyClock::now() {
  auto t = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(t).count();
}

void SteadyClock::sleepFor(double seconds) {
  if (!(seconds > 0)) return;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(std::floor(seconds));
  ts.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  // One nanosleep: a signal (hang-up, SIGTERM) cuts it short on purpose, so
  // the caller can notice that the call is over.
  nanosleep(&ts, nullptr);
}

}  // namespace hrmd
