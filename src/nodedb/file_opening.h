// How the door opens its database files: by bare name in the current
// directory, for reading. A seam, as the clock is one, so a test can make
// an open fail in a way its own file system cannot arrange (root reads a
// file whatever its mode) without changing the code that opens.
#pragma once

#include <cstdio>
#include <functional>

namespace hrmd {

// Opens `name` for reading: the file, or nullptr with errno set. It may
// also throw OperationFailed itself.
using FileOpener = std::function<std::FILE*(const char* name)>;

// `name` opened by the opener in force (std::fopen unless a test put another
// in place). Throws OperationFailed with the errno mapping when it cannot be.
std::FILE* openDatabaseFile(const char* name);

// Puts `opener` in force for this object's lifetime; the one before comes
// back after. For tests.
class ScopedFileOpener {
 public:
  explicit ScopedFileOpener(FileOpener opener);
  ~ScopedFileOpener();
  ScopedFileOpener(const ScopedFileOpener&) = delete;
  ScopedFileOpener& operator=(const ScopedFileOpener&) = delete;

 private:
  FileOpener previous_;
};

}  // namespace hrmd
