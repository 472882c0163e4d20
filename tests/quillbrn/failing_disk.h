// A disk that passes every call through to another and fails the ones a
// test chose: the nth call of a kind on a file of a given name, or every
// one from then on (a disk that is full from that file on).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

enum class DiskCall {
  kOpen,
  kPread,
  kWrite,
  kFsync,
  kFstat,
  kFchmod,
  kStat,
  kLstat,
  kRename,
  kUnlink,
  kMkdir,
  kRmdir,
  kSymlink,
  kFlock,
  kList
};

class FailingDisk : public Disk {
 public:
  explicit FailingDisk(Disk& real) : real_(real) {}

  // The `nth` call of `call` (from 1) on a path whose last name is `name`
  // ("" for any) fails with `err`; with `onwards`, every later
  // one too. A call on a descriptor goes by the path it was opened with; a
  // rename by either of its names. Temporary files bear their final name
  // (".HRMD.DAT.quillbrn-..."), so a name stands for both.
  void fail(DiskCall call, std::string name, int err, int nth = 1, bool onwards = false) {
    rules_.push_back({call, std::move(name), err, nth, onwards, 0});
  }
  // Every pread reads at most `bytes`, as a slow or remote disk may, so a
  // file is read in several.
  void readAtMost(size_t bytes) { readAtMost_ = bytes; }

  int open(const char* path, int flags, mode_t mode) override {
    if (failing(DiskCall::kOpen, path)) return -1;
    const int fd = real_.open(path, flags, mode);
    if (fd >= 0) {
      const std::lock_guard<std::mutex> hold(mutex_);
      paths_[fd] = path;
    }
    return fd;
  }
  int close(int fd) override {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      paths_.erase(fd);
    }
    return real_.close(fd);
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
    if (failing(DiskCall::kPread, pathOf(fd))) return -1;
    return real_.pread(fd, buffer, std::min(count, readAtMost_), offset);
  }
  ssize_t write(int fd, const void* bytes, size_t count) override {
    if (failing(DiskCall::kWrite, pathOf(fd))) return -1;
    return real_.write(fd, bytes, count);
  }
  int fsync(int fd) override {
    if (failing(DiskCall::kFsync, pathOf(fd))) return -1;
    return real_.fsync(fd);
  }
  void startWriteback(int fd) override { real_.startWriteback(fd); }
  int fstat(int fd, struct stat* st) override {
    if (failing(DiskCall::kFstat, pathOf(fd))) return -1;
    return real_.fstat(fd, st);
  }
  int fchmod(int fd, mode_t mode) override {
    if (failing(DiskCall::kFchmod, pathOf(fd))) return -1;
    return real_.fchmod(fd, mode);
  }
  int stat(const char* path, struct stat* st) override {
    if (failing(DiskCall::kStat, path)) return -1;
    return real_.stat(path, st);
  }
  int lstat(const char* path, struct stat* st) override {
    if (failing(DiskCall::kLstat, path)) return -1;
    return real_.lstat(path, st);
  }
  int rename(const char* from, const char* to) override {
    if (failing(DiskCall::kRename, from, to)) return -1;
    return real_.rename(from, to);
  }
  int unlink(const char* path) override {
    if (failing(DiskCall::kUnlink, path)) return -1;
    return real_.unlink(path);
  }
  int mkdir(const char* path, mode_t mode) override {
    if (failing(DiskCall::kMkdir, path)) return -1;
    return real_.mkdir(path, mode);
  }
  int rmdir(const char* path) override {
    if (failing(DiskCall::kRmdir, path)) return -1;
    return real_.rmdir(path);
  }
  int symlink(const char* target, const char* path) override {
    if (failing(DiskCall::kSymlink, path)) return -1;
    return real_.symlink(target, path);
  }
  int flock(int fd, int operation) override {
    if (failing(DiskCall::kFlock, pathOf(fd))) return -1;
    return real_.flock(fd, operation);
  }
  int listDirectory(const char* path, std::vector<std::string>& names) override {
    if (failing(DiskCall::kList, path)) return -1;
    return real_.listDirectory(path, names);
  }

  // How many calls the rules failed, so a test knows its failure came.
  int failures() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return failures_;
  }

 private:
  struct Rule {
    DiskCall call;
    std::string name;
    int err;
    int nth;
    bool onwards;
    int seen;
  };

  // The last name is `name`, or a temporary file of it.
  static bool matches(const std::string& name, std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.empty() || last == name || last.starts_with("." + name + ".quillbrn-");
  }

  std::string pathOf(int fd) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
  }

  // fsync runs on a thread of its own, so the rules are kept under a lock.
  bool failing(DiskCall call, std::string_view path, std::string_view other = {}) {
    const std::lock_guard<std::mutex> hold(mutex_);
    for (Rule& rule : rules_) {
      if (rule.call != call) continue;
      if (!matches(rule.name, path) && (other.empty() || !matches(rule.name, other))) continue;
      ++rule.seen;
      if (rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth)) {
        ++failures_;
        errno = rule.err;
        return true;
      }
    }
    return false;
  }

  Disk& real_;
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::map<int, std::string> paths_;
  size_t readAtMost_ = SIZE_MAX;
  int failures_ = 0;
};

}  // namespace hrmd::quillbrn
