// The system calls the real disk is made of, each one virtual and the real
// call by default, so that a test can answer one with EINTR, a short count
// or a failure and see the disk's loops and clean-ups hold: a fake
// overrides only the call it breaks. Each is the POSIX call of its name:
// -1 (or a short count) with errno set on failure. A path is taken from
// `dir` (AT_FDCWD: the working directory) as the *at calls take it.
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

  virtual int openat(int dir, const char* path, int flags, mode_t mode) {
    return ::openat(dir, path, flags, mode);
  }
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
  virtual int fstatat(int dir, const char* path, struct stat* st, int flags) {
    return ::fstatat(dir, path, st, flags);
  }
  virtual int renameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
  }
  virtual int unlinkat(int dir, const char* path, int flags) {
    return ::unlinkat(dir, path, flags);
  }
  virtual int mkdirat(int dir, const char* path, mode_t mode) { return ::mkdirat(dir, path, mode); }
  virtual int symlinkat(const char* target, int dir, const char* path) {
    return ::symlinkat(target, dir, path);
  }
  virtual int flock(int fd, int operation) { return ::flock(fd, operation); }
  virtual int faccessat(int dir, const char* path, int mode, int flags) {
    return ::faccessat(dir, path, mode, flags);
  }
  // The names in the directory `fd` is open on, read through a descriptor
  // of its own (`fd` stays open).
  virtual DIR* opendirat(int fd) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) ::close(own);
    if (dir != nullptr) ::rewinddir(dir);
    return dir;
  }
  virtual dirent* readdir(DIR* dir) { return ::readdir(dir); }
  virtual int closedir(DIR* dir) { return ::closedir(dir); }
};

}  // namespace hrmd::quillbrn
