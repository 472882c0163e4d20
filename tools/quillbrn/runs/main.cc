// quillbrn: builds the door's node database from a node list.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/runs/builder.h"

namespace {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (cron
// or a script may start the builder so): the first file the build opened
// would take that number otherwise, and its summary or a warning would be
// written into a database file. False with `why` when one cannot be
// opened. The door does the same at its start
// (src/launch/standard_descriptors.h), which the builder does not link.
bool openClosedStandardDescriptors(std::string& why) {
  constexpr const char* kNames[] = {"standard input", "standard output", "standard error"};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken: `fd` itself.
    if (open("/dev/null", O_RDWR | O_NOCTTY) == fd) continue;
    why = std::string(kNames[fd]) + " is closed and /dev/null cannot be opened (" +
          std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::string why; !openClosedStandardDescriptors(why)) {
    std::cerr << "quillbrn: " << why << "\n";
    return hrmd::quillbrn::kExitBuildFailed;
  }
#ifdef __GLIBC__
  // A build frees memory of a few megabytes between its steps (each key's
  // sort, the files' bytes) and asks for as much again: kept for reuse, not
  // handed back to the kernel, which would zero it again page by page.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  hrmd::quillbrn::PosixDisk disk;
  return hrmd::quillbrn::runQuillbrn(disk, args, std::cout, std::cerr, std::time(nullptr));
}
