// A figure taken turn about with its reference, so both see the same
// machine: the median of each, the median of their ratio round by round,
// and the interval that median is known to (95%, from the order of the
// rounds' ratios, so no distribution is assumed). On a shared machine the
// interval says whether a target is met, missed, or within noise.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hrmd::bench {

// The value at fraction `p` (0 to 1) of the sorted values; 0 for none.
double percentile(std::vector<double> values, double p);
double median(const std::vector<double>& values);

struct Comparison {
  double measured = 0;   // median of the measured turns, in the turns' unit
  double reference = 0;  // median of the reference turns
  double ratio = 0;      // median of measured / reference, round by round
  double low = 0;        // the 95% interval of that median
  double high = 0;
  int rounds = 0;
};

struct TurnLimits {
  int minRounds = 15;
  int maxRounds = 200;
  double maxSeconds = 10;  // all rounds together
};

// Runs `reference` then `measured`, round after round, each returning one
// turn's figure (seconds, or anything else where smaller is better), until
// the interval of the ratio lies wholly on one side of `target` (after
// minRounds), or a limit is reached.
Comparison inTurns(const std::function<double()>& measured,
                   const std::function<double()>& reference, double target,
                   const TurnLimits& limits = {});

// The ratio's median and interval from the rounds' ratios.
Comparison fromRatios(std::vector<double> ratios);

// "met" when the whole interval is at most `target`, "MISSED" when it is
// wholly above, "within noise" when it spans the target.
std::string verdictAtMost(const Comparison& c, double target);

// "2.41x (95% 2.30 to 2.55x, 40 rounds)".
std::string ratioText(const Comparison& c);

// "123 us", "45.6 ms".
std::string durationText(double seconds);

}  // namespace hrmd::bench
