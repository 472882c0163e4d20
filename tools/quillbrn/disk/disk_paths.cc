#include "quillbrn/disk/disk_paths.h"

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
  if (disk.mkdir(path.c_str(), 0777) == 0) return {};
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
