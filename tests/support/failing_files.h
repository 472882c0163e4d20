// The database files as the system has them, with the calls a test chooses
// failing: an open refused, a read failing (every one, or the next alone)
// or coming up short, an fstat failing. Every other call passes through.
#pragma once

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "host/failure_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/database_files.h"
#include "nodedb/node_database.h"

namespace hrmd::testing {

class FailingFiles : public DatabaseFiles {
 public:
  // Opening `name` fails with errno `err` (EACCES: a file root could read
  // anyway).
  void failOpen(const std::string& name, int err) { faults_.push_back({kOpen, name, err}); }
  // Opening `name` fails as missing, in an operation prepared for a missing
  // file: the error trap continues after the step instead of reporting it.
  void failOpenAsPreparedMissing(const std::string& name) {
    faults_.push_back({kPreparedMissing, name, 0});
  }
  // Every read of `name` fails with errno `err`.
  void failReads(const std::string& name, int err) { faults_.push_back({kRead, name, err}); }
  // The next read of `name` fails with errno `err` (EINTR: a signal came
  // before any byte did); the reads after it pass through. Each call adds
  // one such read.
  void failNextRead(const std::string& name, int err) { faults_.push_back({kReadOnce, name, err}); }
  // Every read of `name` finds the end of the file (cut short since it was
  // measured).
  void cutReads(const std::string& name) { faults_.push_back({kCut, name, 0}); }
  // fstat of `name` fails with errno `err`.
  void failStat(const std::string& name, int err) { faults_.push_back({kStat, name, err}); }
  // Every call passes through from here on.
  void passAll() { faults_.clear(); }

  int open(const char* name) override {
    if (const Fault* fault = faultOf(kPreparedMissing, name)) {
      (void)fault;
      throw OperationFailed(kFileNotFound, Prepared{kFileNotFound, 0});
    }
    if (const Fault* fault = faultOf(kOpen, name)) {
      errno = fault->err;
      return -1;
    }
    const int fd = system_.open(name);
    if (fd >= 0) names_[fd] = name;
    return fd;
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
    if (const Fault* fault = faultOf(kRead, nameOf(fd))) {
      errno = fault->err;
      return -1;
    }
    if (const Fault* fault = faultOf(kReadOnce, nameOf(fd))) {
      const int err = fault->err;
      faults_.erase(faults_.begin() + (fault - faults_.data()));
      ++failedOnce_;
      errno = err;
      return -1;
    }
    if (faultOf(kCut, nameOf(fd)) != nullptr) return 0;
    return system_.pread(fd, buffer, count, offset);
  }
  int fstat(int fd, struct stat* st) override {
    if (const Fault* fault = faultOf(kStat, nameOf(fd))) {
      errno = fault->err;
      return -1;
    }
    return system_.fstat(fd, st);
  }
  int flock(int fd, int operation) override { return system_.flock(fd, operation); }
  void close(int fd) override {
    names_.erase(fd);
    system_.close(fd);
  }

  // How many files are open through it now.
  size_t openCount() const { return names_.size(); }
  // How many of the failNextRead reads have failed.
  int failedOnce() const { return failedOnce_; }

 private:
  enum Kind { kOpen, kPreparedMissing, kRead, kReadOnce, kCut, kStat };
  struct Fault {
    Kind kind;
    std::string name;
    int err;
  };

  const Fault* faultOf(Kind kind, const std::string& name) const {
    for (const Fault& fault : faults_) {
      if (fault.kind == kind && fault.name == name) return &fault;
    }
    return nullptr;
  }
  std::string nameOf(int fd) const {
    const auto it = names_.find(fd);
    return it == names_.end() ? std::string() : it->second;
  }

  SystemDatabaseFiles system_;
  std::vector<Fault> faults_;
  std::map<int, std::string> names_;
  int failedOnce_ = 0;
};

// The files a test database reads through, made before it.
struct TestFiles {
  FailingFiles disk;
};

// A NodeDatabase of the current directory over its own FailingFiles, `disk`.
class TestDatabase : public TestFiles, public NodeDatabase {
 public:
  TestDatabase() : NodeDatabase(disk) {}
};

}  // namespace hrmd::testing
