// quillbrn: builds the door's node database from a node list.
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/runs/builder.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  hrmd::quillbrn::PosixDisk disk;
  return hrmd::quillbrn::runQuillbrn(disk, args, std::cout, std::cerr, std::time(nullptr));
}
