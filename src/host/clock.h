// The door's sense of time, behind an interface so tests never sleep. The
// door never sleeps on the clock itself: it waits in the kernel for the
// caller's connection until a deadline read from it (terminal/transport.h).
#pragma once

namespace hrmd {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds with fractions; only differences mean anything.
  virtual double now() = 0;
};

}  // namespace hrmd
