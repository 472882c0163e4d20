#include "session/database_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace hrmd {

std::string databaseDirectoryAsNamed() {
  const char* logical = std::getenv("PWD");
  const bool absolute = logical != nullptr && logical[0] == '/';
  struct stat named, current;
  if (absolute && stat(logical, &named) == 0 && stat(".", &current) == 0 &&
      named.st_dev == current.st_dev && named.st_ino == current.st_ino) {
    return logical;
  }
  char path[4096];
  if (getcwd(path, sizeof path) != nullptr) return path;
  return absolute ? std::string(logical) : std::string(".");
}

}  // namespace hrmd
