#include "quillbrn/disk/disk_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

}  // namespace

int makePublicDirectory(Disk& disk, const fs::path& path) {
  if (disk.mkdir(path.c_str(), 0755) != 0) return -1;
  // The mode is set on the directory made, opened without following a
  // link: one planted in its place since is never changed through.
  const int fd = disk.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && disk.fchmod(fd, 0755) != 0) err = errno;
  if (fd >= 0) disk.close(fd);
  if (err == 0) return 0;
  disk.rmdir(path.c_str());
  errno = err;
  return -1;
}

std::error_code createDirectories(Disk& disk, const fs::path& path) {
  struct stat st {};
  if (disk.stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::make_error_code(std::errc::not_a_directory);
  }
  if (errno != ENOENT) return lastError();
  const fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path && path.has_relative_path()) {
    if (std::error_code ec = createDirectories(disk, parent)) return ec;
  }
  if (makePublicDirectory(disk, path) == 0) return {};
  // A path ending in "/" names its directory twice: made once is enough.
  const std::error_code ec = lastError();
  if (ec.value() == EEXIST && disk.stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return ec;
}

std::error_code removeTree(Disk& disk, const fs::path& path) {
  struct stat st {};
  if (disk.lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::error_code() : lastError();
  if (!S_ISDIR(st.st_mode)) {
    return disk.unlink(path.c_str()) == 0 || errno == ENOENT ? std::error_code() : lastError();
  }
  std::vector<std::string> names;
  if (disk.listDirectory(path.c_str(), names) != 0) return lastError();
  for (const std::string& name : names) {
    if (std::error_code ec = removeTree(disk, path / name)) return ec;
  }
  return disk.rmdir(path.c_str()) == 0 ? std::error_code() : lastError();
}

bool sameFile(Disk& disk, const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return disk.stat(a.c_str(), &first) == 0 && disk.stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace hrmd::quillbrn
