// A loop's clock and its one wait: the time now, and a poll of the
// descriptors until one is ready or a deadline passes. Abstract so that a
// test's clock jumps to the deadline instead of sleeping; the door's own
// waits (terminal/transport.h) do the same with its Clock.
#pragma once

#include <poll.h>
#include <signal.h>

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

// The steady clock and ppoll(): sleeps in the kernel, never on a slice.
class SystemPoller : public Poller {
 public:
  // `waitMask`, when given, is the signal mask while a wait sleeps (it must
  // outlive the poller): a program that blocks its stop signals outside its
  // waits lets them in there, so one that arrives at any moment wakes the
  // next wait or cuts the current one short (0), and none is lost.
  explicit SystemPoller(const sigset_t* waitMask = nullptr) : waitMask_(waitMask) {}
  double now() override;
  int wait(std::vector<pollfd>& fds, double deadline) override;

 private:
  const sigset_t* waitMask_;
};

}  // namespace hrmd::net
