// The one way a file or terminal operation reports that it failed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/error_numbers.h"

namespace hrmd {

// Thrown by a failing operation, carrying its failure number. It is caught
// only by `runGuarded` (errors/guarded.h), which hands it to the error trap;
// the operation must leave nothing half-done that a retry from its start
// would trip over (close what it opened before throwing).
class OperationFailed : public std::runtime_error {
 public:
  explicit OperationFailed(int16_t errorNumber, const std::string& what = "")
      : std::runtime_error(what.empty() ? std::string(errorMessage(errorNumber)) : what),
        errorNumber_(errorNumber) {}
  int16_t errorNumber() const { return errorNumber_; }

 private:
  int16_t errorNumber_;
};

// Throws OperationFailed with the failure number for errno value `err`.
[[noreturn]] inline void failFromErrno(int err, const std::string& what = "") {
  throw OperationFailed(errorNumberFromErrno(err), what);
}

}  // namespace hrmd
