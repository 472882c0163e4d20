// The failure number an operation throws, for tests of failing reads.
#pragma once

#include <cstdint>
#include <functional>

#include "host/operation_failed.h"

namespace hrmd::testing {

// Runs `operation`; the number of the OperationFailed it threw, or 0 when it
// completed.
inline int16_t failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const OperationFailed& failure) {
    return failure.errorNumber();
  }
  return 0;
}

}  // namespace hrmd::testing
