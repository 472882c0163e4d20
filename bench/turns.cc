#include "turns.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "figures_table.h"

namespace hrmd::bench {

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[at];
}

double median(const std::vector<double>& values) {
  return percentile(values, 0.5);
}

Comparison fromRatios(std::vector<double> ratios) {
  Comparison c;
  c.rounds = static_cast<int>(ratios.size());
  if (ratios.empty()) return c;
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(ratios.size());
  // The ranks (from 1) that hold the median between them 95 times in 100.
  const double half = 1.96 * std::sqrt(n) / 2;
  const size_t lowRank = static_cast<size_t>(std::max(1.0, std::floor(n / 2 - half)));
  const size_t highRank = static_cast<size_t>(std::min(n, std::ceil(1 + n / 2 + half)));
  c.ratio = median(ratios);
  c.low = ratios[lowRank - 1];
  c.high = ratios[highRank - 1];
  return c;
}

Comparison inTurns(const std::function<double()>& measured,
                   const std::function<double()>& reference, double target,
                   const TurnLimits& limits) {
  std::vector<double> measuredTurns;
  std::vector<double> referenceTurns;
  std::vector<double> ratios;
  const double until = now() + limits.maxSeconds;
  Comparison c;
  for (int round = 0; round < limits.maxRounds; ++round) {
    const double r = reference();
    const double m = measured();
    referenceTurns.push_back(r);
    measuredTurns.push_back(m);
    ratios.push_back(r > 0 ? m / r : 0);
    c = fromRatios(ratios);
    if (round + 1 >= limits.minRounds && (c.high <= target || c.low > target || now() > until)) {
      break;
    }
  }
  c.measured = median(measuredTurns);
  c.reference = median(referenceTurns);
  return c;
}

std::string verdictAtMost(const Comparison& c, double target) {
  if (c.high <= target) return "met";
  if (c.low > target) return "MISSED";
  return "within noise";
}

std::string ratioText(const Comparison& c) {
  return printed("%.2fx (95%% %.2f to %.2fx, %d rounds)", c.ratio, c.low, c.high, c.rounds);
}

std::string durationText(double seconds) {
  return seconds < 0.01 ? printed("%.0f us", seconds * 1e6) : printed("%.1f ms", seconds * 1e3);
}

}  // namespace hrmd::bench
