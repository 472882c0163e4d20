// The real disk: each Disk call is the system call of its name.
#pragma once

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

class PosixDisk : public Disk {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override;
  ssize_t write(int fd, const void* bytes, size_t count) override;
  int fsync(int fd) override;
  void startWriteback(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int fchmod(int fd, mode_t mode) override;
  int stat(const char* path, struct stat* st) override;
  int lstat(const char* path, struct stat* st) override;
  int rename(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int mkdir(const char* path, mode_t mode) override;
  int rmdir(const char* path) override;
  int symlink(const char* target, const char* path) override;
  int flock(int fd, int operation) override;
  int listDirectory(const char* path, std::vector<std::string>& names) override;
};

}  // namespace hrmd::quillbrn
