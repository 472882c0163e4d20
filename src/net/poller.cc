#include "net/poller.h"

#include <cerrno>
#include <chrono>
#include <cmath>

namespace hrmd::net {

double SystemPoller::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int SystemPoller::wait(std::vector<pollfd>& fds, double deadline) {
  const double left = deadline - now();
  // Rounded up, so a wait never ends a hair before its deadline and spins.
  const int ms = left <= 0 ? 0 : static_cast<int>(std::min(std::ceil(left * 1000), 86400000.0));
  const int ready = ::poll(fds.data(), fds.size(), ms);
  if (ready < 0 && errno == EINTR) return 0;
  return ready;
}

}  // namespace hrmd::net
