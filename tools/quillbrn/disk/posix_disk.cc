#include "quillbrn/disk/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hrmd::quillbrn {

int PosixDisk::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int PosixDisk::close(int fd) {
  return ::close(fd);
}

ssize_t PosixDisk::pread(int fd, void* buffer, size_t count, off_t offset) {
  return ::pread(fd, buffer, count, offset);
}

ssize_t PosixDisk::write(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count);
}

int PosixDisk::fsync(int fd) {
  return ::fsync(fd);
}

void PosixDisk::startWriteback(int fd) {
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int PosixDisk::fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}

int PosixDisk::fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

int PosixDisk::stat(const char* path, struct stat* st) {
  return ::stat(path, st);
}

int PosixDisk::lstat(const char* path, struct stat* st) {
  return ::lstat(path, st);
}

int PosixDisk::rename(const char* from, const char* to) {
  return ::rename(from, to);
}

int PosixDisk::unlink(const char* path) {
  return ::unlink(path);
}

int PosixDisk::mkdir(const char* path, mode_t mode) {
  return ::mkdir(path, mode);
}

int PosixDisk::rmdir(const char* path) {
  return ::rmdir(path);
}

int PosixDisk::symlink(const char* target, const char* path) {
  return ::symlink(target, path);
}

int PosixDisk::flock(int fd, int operation) {
  return ::flock(fd, operation);
}

// readdir tells the end from a failure only by errno, so it is cleared
// before each entry.
int PosixDisk::listDirectory(const char* path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return -1;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  const int err = errno;
  ::closedir(dir);
  errno = err;
  return err == 0 ? 0 : -1;
}

}  // namespace hrmd::quillbrn
