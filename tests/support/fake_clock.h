// A clock for tests: time moves only when a test advances it or when the
// code under test sleeps on it, so a 300-second wait takes microseconds.
#pragma once

#include <vector>

#include "host/clock.h"

namespace hrmd::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(double start = 1000.0) : now_(start) {}
  double now() override { return now_; }
  void sleepFor(double seconds) override {
    sleeps_.push_back(seconds);
    if (seconds > 0) now_ += seconds;
  }
  void advance(double seconds) { now_ += seconds; }
  // Every sleepFor argument, in order.
  const std::vector<double>& sleeps() const { return sleeps_; }
  double totalSlept() const;
  void clearSleeps() { sleeps_.clear(); }

 private:
  double now_;
  std::vector<double> sleeps_;
};

}  // namespace hrmd::testing
