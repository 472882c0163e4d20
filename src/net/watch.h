// What a part of the connection layer waits for, so that the caller's own
// loop can poll it beside its other descriptors (a probe's many attempts,
// the gateway's caller): a descriptor and the poll events wanted.
#pragma once

#include <poll.h>

#include <vector>

namespace hrmd::net {

struct Watch {
  int fd = -1;
  short events = 0;  // POLLIN, POLLOUT
};

// The revents poll gave `fd` in `polled`; 0 when it is not there.
short eventsOf(const std::vector<pollfd>& polled, int fd);

}  // namespace hrmd::net
