// The builder's one way to the file system: every call its runs make on the
// disk, handed to them by reference, so a test can fail any one of them.
// Each method is the POSIX call of its name: -1 (or a short count) with
// errno set on failure. Only main makes the real one (PosixDisk).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace hrmd::quillbrn {

class Disk {
 public:
  virtual ~Disk() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset) = 0;
  virtual ssize_t write(int fd, const void* bytes, size_t count) = 0;
  virtual int fsync(int fd) = 0;
  // Sets the disk to work on a file's bytes without waiting: best effort.
  virtual void startWriteback(int fd) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  virtual int rmdir(const char* path) = 0;
  virtual int symlink(const char* target, const char* path) = 0;
  virtual int flock(int fd, int operation) = 0;
  // The names in a directory, "." and ".." left out, in no order: 0, or -1
  // with errno set and `names` as far as it was read.
  virtual int listDirectory(const char* path, std::vector<std::string>& names) = 0;
};

}  // namespace hrmd::quillbrn
