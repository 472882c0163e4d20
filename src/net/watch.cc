#include "net/watch.h"

namespace hrmd::net {

short eventsOf(const std::vector<pollfd>& polled, int fd) {
  for (const pollfd& p : polled) {
    if (p.fd == fd) return p.revents;
  }
  return 0;
}

}  // namespace hrmd::net
