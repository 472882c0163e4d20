#include "net/poller.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace hrmd::net {

double SystemPoller::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int SystemPoller::wait(std::vector<pollfd>& fds, double deadline) {
  const double left = deadline - now();
  // Rounded up, so a wait never ends a hair before its deadline and spins.
  const double ms = left <= 0 ? 0 : std::min(std::ceil(left * 1000), 86400000.0);
  const timespec limit{static_cast<time_t>(ms / 1000),
                       static_cast<long>(std::fmod(ms, 1000.0)) * 1000000L};
  const int ready = ::ppoll(fds.data(), fds.size(), &limit, waitMask_);
  if (ready < 0 && errno == EINTR) return 0;
  return ready;
}

}  // namespace hrmd::net
