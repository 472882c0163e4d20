// The rule for a caller who types nothing: four audible warnings, then the
// time-out. The door's waiting screens and the host's own waits (the more
// prompt, the key wait after a notice) keep the same rule with this timer,
// which is why it has a folder of its own below both.
#pragma once

namespace hrmd {

// Idle limits in seconds; every comparison is "more than".
constexpr double kIdleWarningSeconds[4] = {180, 210, 240, 270};
constexpr double kIdleTimeOutSeconds = 300;

// One idle stretch: when it began and how many warnings it has given.
struct IdleTimer {
  enum class Due { kNothing, kWarning, kTimeOut };

  // How long after a limit the timer asks to be woken: a limit is passed
  // only once the time is more than it.
  static constexpr double kPastLimit = 0.001;

  double startTime = 0;
  int warnings = 0;

  // A new stretch from `now`, with no warning given.
  void start(double now) {
    startTime = now;
    warnings = 0;
  }
  // A key came: the stretch starts again; the warnings given stay counted.
  void restart(double now) { startTime = now; }
  // What is due at `now`: the time-out after more than 300 seconds, else at
  // most one warning (counted here), the first one not given yet whose
  // limit is passed.
  Due check(double now);
  // The moment the next check has something to do: a millisecond after the
  // next warning's limit, or after the time-out's once all four are given.
  double nextDeadline() const;
};

inline IdleTimer::Due IdleTimer::check(double now) {
  const double idle = now - startTime;
  if (idle > kIdleTimeOutSeconds) return Due::kTimeOut;
  for (int warning = 3; warning >= 0; --warning) {
    if (idle > kIdleWarningSeconds[warning] && warnings == warning) {
      warnings = warning + 1;
      return Due::kWarning;
    }
  }
  return Due::kNothing;
}

inline double IdleTimer::nextDeadline() const {
  const double limit =
      warnings >= 0 && warnings < 4 ? kIdleWarningSeconds[warnings] : kIdleTimeOutSeconds;
  return startTime + limit + kPastLimit;
}

}  // namespace hrmd
