#include "launch/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace hrmd {

namespace {

constexpr const char* kNames[] = {"standard input", "standard output", "standard error"};

}  // namespace

bool openClosedStandardDescriptors(std::string& why) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken, and every one below `fd` is open by
    // now, so the open lands on `fd` itself. Both ways, for whichever of the
    // three it stands in.
    const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened == fd) continue;
    const int err = opened < 0 ? errno : EBADF;
    if (opened >= 0) close(opened);
    why = std::string(kNames[fd]) + " is closed and /dev/null cannot be opened (" +
          std::strerror(err) + ")";
    return false;
  }
  return true;
}

}  // namespace hrmd
