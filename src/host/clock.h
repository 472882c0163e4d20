// The door's sense of time, behind an interface so tests never sleep.
#pragma once

namespace hrmd {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds with fractions; only differences mean anything.
  virtual double now() = 0;
  // Waits about `seconds`. May return early (a signal); callers that need the
  // full time read now() again.
  virtual void sleepFor(double seconds) = 0;
};

// The real clock: std::chrono::steady_clock, so midnight needs no care.
class SteadyClock : public Clock {
 public:
  double now() override;
  void sleepFor(double seconds) override;
};

}  // namespace hrmd
