#include "quillbrn/disk/disk_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

std::error_code errorOf(int err) {
  return {err, std::generic_category()};
}

}  // namespace

std::error_code createDirectories(Disk& disk, const fs::path& path) {
  struct stat st {};
  if (const int err = disk.status(path, Links::kFollow, st); err == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::make_error_code(std::errc::not_a_directory);
  } else if (err != ENOENT) {
    return errorOf(err);
  }
  const fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path && path.has_relative_path()) {
    if (std::error_code ec = createDirectories(disk, parent)) return ec;
  }
  const int err = disk.makeDirectory(path);
  if (err == 0) return {};
  // A path ending in "/" names its directory twice: made once is enough.
  if (err == EEXIST && disk.status(path, Links::kFollow, st) == 0 && S_ISDIR(st.st_mode)) return {};
  return errorOf(err);
}

std::error_code removeTree(Directory& parent, const std::string& name) {
  struct stat st {};
  if (const int err = parent.statusOf(name, st); err != 0) {
    return err == ENOENT ? std::error_code() : errorOf(err);
  }
  std::unique_ptr<Directory> directory;
  int err = S_ISDIR(st.st_mode) ? parent.openDirectory(name, directory) : ENOTDIR;
  if (err == ENOTDIR || err == ELOOP) {
    // No directory, or none any more: the name alone goes.
    err = parent.remove(name);
    return err == 0 || err == ENOENT ? std::error_code() : errorOf(err);
  }
  if (err != 0) return errorOf(err);
  struct stat opened {};
  if (const int failed = directory->status(opened); failed != 0) return errorOf(failed);
  // Another directory moved into its place since it was looked at.
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) return errorOf(ESTALE);
  if (std::error_code ec = removeContents(*directory)) return ec;
  return errorOf(parent.removeDirectory(name));
}

std::error_code removeContents(Directory& directory) {
  std::vector<std::string> names;
  if (const int err = directory.list(names); err != 0) return errorOf(err);
  for (const std::string& name : names) {
    if (std::error_code ec = removeTree(directory, name)) return ec;
  }
  return {};
}

bool sameFile(Disk& disk, const fs::path& a, const fs::path& b) {
  struct stat first {};
  struct stat second {};
  return disk.status(a, Links::kFollow, first) == 0 &&
         disk.status(b, Links::kFollow, second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace hrmd::quillbrn
