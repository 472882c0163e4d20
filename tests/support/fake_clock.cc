#include "support/fake_clock.h"

#include <numeric>

namespace hrmd::testing {

double FakeClock::totalSlept() const {
  return std::accumulate(sleeps_.begin(), sleeps_.end(), 0.0);
}

}  // namespace hrmd::testing
