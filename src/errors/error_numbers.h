// The report message of each failure number, and the failure number of an
// errno value from a file operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/failure_numbers.h"

namespace hrmd {

// The exact report line for a failure number ("File not found." ...);
// "Unknown error." for a number the trap does not know.
std::string_view errorMessage(int16_t errorNumber);

// The failure number for an errno value of a file operation. Unmapped codes
// give kPathFileAccess, so a file failure is never reported as unknown.
int16_t errorNumberFromErrno(int err);

// Throws OperationFailed with the failure number for errno value `err`, and
// its report message unless `what` is given.
[[noreturn]] void failFromErrno(int err, const std::string& what = "");

}  // namespace hrmd
