#include "support/fake_clock.h"

namespace hrmd::testing {

void FakeClock::waitUntil(double deadline, double woken) {
  deadlines_.push_back(deadline);
  if (woken > now_) {
    slept_ += woken - now_;
    now_ = woken;
  }
}

}  // namespace hrmd::testing
