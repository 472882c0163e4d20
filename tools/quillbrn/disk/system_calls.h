// The system calls the real disk is made of, each one virtual and the real
// call by default, so that a test can answer one with EINTR, a short count
// or a failure and see the disk's loops and clean-ups hold: a fake
// overrides only the call it breaks. Each is the POSIX call of its name:
// -1 (or a short count) with errno set on failure.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

namespace hrmd::quillbrn {

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
  virtual int close(int fd) { return ::close(fd); }
  virtual ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
  }
  virtual ssize_t write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
  }
  virtual int fsync(int fd) { return ::fsync(fd); }
  virtual void startWriteback(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }
  virtual int fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
  virtual int fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
  virtual int stat(const char* path, struct stat* st) { return ::stat(path, st); }
  virtual int lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
  virtual int rename(const char* from, const char* to) { return ::rename(from, to); }
  virtual int unlink(const char* path) { return ::unlink(path); }
  virtual int mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
  virtual int rmdir(const char* path) { return ::rmdir(path); }
  virtual int symlink(const char* target, const char* path) { return ::symlink(target, path); }
  virtual int flock(int fd, int operation) { return ::flock(fd, operation); }
  virtual DIR* opendir(const char* path) { return ::opendir(path); }
  virtual dirent* readdir(DIR* dir) { return ::readdir(dir); }
  virtual int closedir(DIR* dir) { return ::closedir(dir); }
};

}  // namespace hrmd::quillbrn
