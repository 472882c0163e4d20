#include "quillbrn/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quillbrn/build_error.h"

namespace hrmd::quillbrn {

namespace {

[[noreturn]] void cannotRead(const std::string& path, int err) {
  throw BuildError("cannot read " + path + ": " + std::strerror(err));
}

}  // namespace

std::string readFile(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannotRead(path, errno);
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A directory opens, and says what it is at the first read.
      const int err = errno;
      ::close(fd);
      cannotRead(path, err);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace hrmd::quillbrn
