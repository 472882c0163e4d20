// A loop's clock and its one wait: the time now, and a poll of the
// descriptors until one is ready or a deadline passes. Abstract so that a
// test's clock jumps to the deadline instead of sleeping; the door's own
// waits (terminal/transport.h) do the same with its Clock.
#pragma once

#include <poll.h>

#include <vector>

namespace hrmd::net {

class Poller {
 public:
  virtual ~Poller() = default;
  // Monotonic seconds with fractions; only differences mean anything.
  virtual double now() = 0;
  // Polls `fds` (their revents set) until one is ready or `deadline` (in
  // now()'s seconds) has passed. Returns how many are ready, 0 at the
  // deadline or after a signal, -1 with errno set for a failure.
  virtual int wait(std::vector<pollfd>& fds, double deadline) = 0;
};

// The steady clock and poll(): sleeps in the kernel, never on a slice.
class SystemPoller : public Poller {
 public:
  double now() override;
  int wait(std::vector<pollfd>& fds, double deadline) override;
};

}  // namespace hrmd::net
