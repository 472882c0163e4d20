// System calls under the real disk that answer as a test chose: the nth
// call of a kind on a file of a given name interrupted (EINTR), failed, or
// taking fewer bytes than it was given, as a slow disk, a signal or NFS
// answer them; every other call is the system's own. So the real disk's
// loops and clean-ups are seen to hold.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillbrn/disk/system_calls.h"

namespace hrmd::quillbrn {

enum class SystemCall { kOpen, kPread, kWrite, kFsync, kClose, kFchmod };

class ScriptedCalls : public SystemCalls {
 public:
  // The `nth` call of `call` (from 1) on a path whose last name is `name`
  // ("" for any; a temporary file bears its final name) fails with `err`,
  // EINTR included; with `onwards`, every later one too.
  void fail(SystemCall call, std::string name, int err, int nth = 1, bool onwards = false) {
    const std::lock_guard<std::mutex> hold(mutex_);
    rules_.push_back({call, std::move(name), err, 0, nth, onwards, 0});
  }
  // The `nth` write on `name` takes at most `bytes` of what it is given.
  void shortWrite(std::string name, size_t bytes, int nth = 1) {
    const std::lock_guard<std::mutex> hold(mutex_);
    rules_.push_back({SystemCall::kWrite, std::move(name), 0, bytes, nth, false, 0});
  }
  // Runs `action` just before the first open of a name `name` (another
  // user's swap between two of the disk's own calls).
  void beforeOpen(std::string name, std::function<void()> action) {
    beforeOpen_.push_back({std::move(name), std::move(action)});
  }
  // Every pread reads at most `bytes`, as a slow or remote disk may.
  void readAtMost(size_t bytes) { readAtMost_ = bytes; }

  // How many calls the rules answered.
  int answered() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return answered_;
  }

  int openat(int dir, const char* path, int flags, mode_t mode) override {
    for (auto& [name, action] : beforeOpen_) {
      if (action && matches(name, path)) std::exchange(action, nullptr)();
    }
    if (const Rule* rule = matching(SystemCall::kOpen, path)) return failWith(rule->err);
    const int fd = SystemCalls::openat(dir, path, flags, mode);
    if (fd >= 0) {
      const std::lock_guard<std::mutex> hold(mutex_);
      paths_[fd] = path;
    }
    return fd;
  }
  int close(int fd) override {
    const Rule* rule = matching(SystemCall::kClose, pathOf(fd));
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      paths_.erase(fd);
    }
    // A close that fails has closed the descriptor all the same (Linux).
    const int closed = SystemCalls::close(fd);
    return rule != nullptr ? failWith(rule->err) : closed;
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
    if (const Rule* rule = matching(SystemCall::kPread, pathOf(fd))) return failWith(rule->err);
    return SystemCalls::pread(fd, buffer, std::min(count, readAtMost_), offset);
  }
  ssize_t write(int fd, const void* bytes, size_t count) override {
    if (const Rule* rule = matching(SystemCall::kWrite, pathOf(fd))) {
      if (rule->shortCount == 0) return failWith(rule->err);
      count = std::min(count, rule->shortCount);
    }
    return SystemCalls::write(fd, bytes, count);
  }
  int fsync(int fd) override {
    if (const Rule* rule = matching(SystemCall::kFsync, pathOf(fd))) return failWith(rule->err);
    return SystemCalls::fsync(fd);
  }
  int fchmod(int fd, mode_t mode) override {
    if (const Rule* rule = matching(SystemCall::kFchmod, pathOf(fd))) return failWith(rule->err);
    return SystemCalls::fchmod(fd, mode);
  }

 private:
  struct Rule {
    SystemCall call;
    std::string name;
    int err;
    size_t shortCount;  // a write's: take at most this many bytes, when not 0
    int nth;
    bool onwards;
    int seen;
  };

  static int failWith(int err) {
    errno = err;
    return -1;
  }

  static bool matches(const std::string& name, std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.empty() || last == name || last.starts_with("." + name + ".quillbrn-");
  }

  std::string pathOf(int fd) const {
    const std::lock_guard<std::mutex> hold(mutex_);
    auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
  }

  // The first rule answering this call, if any; every rule counts the
  // call, so each one's nth is its own. A sync runs on a thread of its own,
  // so the rules are kept under a lock.
  const Rule* matching(SystemCall call, std::string_view path) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const Rule* answer = nullptr;
    for (Rule& rule : rules_) {
      if (rule.call != call || !matches(rule.name, path)) continue;
      ++rule.seen;
      if (answer == nullptr && (rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth))) {
        answer = &rule;
      }
    }
    if (answer != nullptr) ++answered_;
    return answer;
  }

  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::map<int, std::string> paths_;
  std::vector<std::pair<std::string, std::function<void()>>> beforeOpen_;
  size_t readAtMost_ = SIZE_MAX;
  int answered_ = 0;
};

}  // namespace hrmd::quillbrn
