// The one way a file or terminal operation reports that it failed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/failure_numbers.h"

namespace hrmd {

// What a failing operation was prepared for, stated by the operation itself
// where it fails: the failure number it expected (0: none) and how many such
// failures came before this one in a row. The error trap decides by these
// (errors/trap_table.h); nothing else carries them.
struct Prepared {
  int16_t marker = 0;
  int16_t retryCount = 0;
};

// Thrown by a failing operation, carrying its failure number. It is caught
// only by `runGuarded` (errors/guarded.h), which hands it to the error trap,
// and by the presence check, for which any failure means "no database".
// The operation must leave nothing half-done that a retry from its start
// would trip over (close what it opened before throwing). Its what() is
// `what`, or "Error # N" without one (the trap reports by the number).
class OperationFailed : public std::runtime_error {
 public:
  explicit OperationFailed(int16_t errorNumber, const std::string& what = "",
                           Prepared prepared = {})
      : std::runtime_error(what.empty() ? "Error # " + std::to_string(errorNumber) : what),
        errorNumber_(errorNumber),
        prepared_(prepared) {}
  // A failure the operation was prepared for.
  OperationFailed(int16_t errorNumber, Prepared prepared)
      : OperationFailed(errorNumber, "", prepared) {}

  int16_t errorNumber() const { return errorNumber_; }
  const Prepared& prepared() const { return prepared_; }

 private:
  int16_t errorNumber_;
  Prepared prepared_;
};

}  // namespace hrmd
