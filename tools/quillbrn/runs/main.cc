// quillbrn: builds the door's node database from a node list.
#include <malloc.h>

#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/runs/builder.h"

int main(int argc, char** argv) {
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
