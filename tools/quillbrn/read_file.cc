#include "quillbrn/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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
  // The bytes go straight into one buffer of the file's size and a byte
  // more (to see the end in the same buffer), so a list of megabytes is
  // neither copied nor grown on its way in. A file that grows meanwhile,
  // or one without a size (a pipe), makes the buffer grow as it must.
  struct stat st {};
  size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    expected = static_cast<size_t>(st.st_size);
  }
  std::string bytes(std::min(limit, expected + 1), '\0');
  size_t got = 0;
  while (got < limit) {
    if (got == bytes.size()) bytes.resize(std::min(limit, std::max<size_t>(got * 2, 1 << 16)));
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A directory opens, and says what it is at the first read.
      const int err = errno;
      ::close(fd);
      cannotRead(path, err);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace hrmd::quillbrn
