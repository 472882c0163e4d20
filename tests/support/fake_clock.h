// A clock for tests: time moves only when a test advances it or when the
// code under test waits on it, and a wait jumps straight to the moment it
// ends, so a 300-second wait takes microseconds. Every deadline a wait asked
// for is noted, so a test can check what the door would have slept until.
#pragma once

#include <vector>

#include "host/clock.h"

namespace hrmd::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(double start = 1000.0) : now_(start) {}
  double now() override { return now_; }

  // A wait that asked to sleep until `deadline` and was woken at `woken`
  // (a key came, say): notes the deadline and jumps to `woken`.
  virtual void waitUntil(double deadline, double woken);
  void waitUntil(double deadline) { waitUntil(deadline, deadline); }
  void sleepFor(double seconds) { waitUntil(now_ + seconds); }
  // Moves the clock without a wait (the door was busy, or time passed
  // outside it).
  void advance(double seconds) { now_ += seconds; }

  // The deadlines of every wait, in order.
  const std::vector<double>& deadlines() const { return deadlines_; }
  void clearDeadlines() { deadlines_.clear(); }
  // The time the clock moved in waits.
  double totalSlept() const { return slept_; }

 private:
  double now_;
  double slept_ = 0;
  std::vector<double> deadlines_;
};

}  // namespace hrmd::testing
