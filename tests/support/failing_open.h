// One database file whose every open fails, for as long as the object
// lives; the other files open as they are.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/file_opening.h"

namespace hrmd::testing {

class FailingOpen {
 public:
  // Opening `name` fails with errno `err` (EACCES: a file root could read
  // anyway).
  FailingOpen(std::string name, int err)
      : opener_([name = std::move(name), err](const char* opened) -> std::FILE* {
          if (name != opened) return std::fopen(opened, "rb");
          errno = err;
          return nullptr;
        }) {}

  // Opening `name` fails as missing, in an operation prepared for a missing
  // file: the error trap continues after the step instead of reporting it.
  static FailingOpen missingAsPrepared(std::string name) { return FailingOpen(std::move(name)); }

 private:
  explicit FailingOpen(std::string name)
      : opener_([name = std::move(name)](const char* opened) -> std::FILE* {
          if (name != opened) return std::fopen(opened, "rb");
          throw OperationFailed(kFileNotFound, Prepared{kFileNotFound, 0});
        }) {}

  ScopedFileOpener opener_;
};

}  // namespace hrmd::testing
