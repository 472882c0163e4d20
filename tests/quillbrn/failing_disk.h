// A disk that passes every call through to another and fails the ones a
// test chose: the nth call of a kind on a file of a given name, or every
// one from then on (a disk that is full from that file on). A new file's
// appends, syncs and closes are calls of their own, on the file's name; so
// are the calls on a directory opened, on the names in it. A test can also
// act just before a call (another user swapping a directory for a link
// between two of quillbrn's calls), so that a race is run the same way
// every time.
#pragma once

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

enum class DiskCall {
  kRead,
  kCreate,
  kAppend,
  kSync,
  kClose,
  kOpenLock,
  kLock,
  kStatus,
  kRename,
  kRemove,
  kMakeLink,
  kMakeDirectory,
  kRemoveDirectory,
  kList,
  kSyncDirectory,
  kOpenDirectory,
};

class FailingDisk : public Disk {
 public:
  explicit FailingDisk(Disk& real) : real_(real) {}

  // The `nth` call of `call` (from 1) on a path whose last name is `name`
  // ("" for any) fails with `err`; with `onwards`, every later one too. A
  // rename goes by either of its names. Temporary files bear their final
  // name (".HRMD.DAT.quillbrn-..."), so a name stands for both.
  void fail(DiskCall call, std::string name, int err, int nth = 1, bool onwards = false) {
    const std::lock_guard<std::mutex> hold(mutex_);
    rules_.push_back({call, std::move(name), err, nth, onwards, 0});
  }

  // Runs `action` just before the `nth` call of `call` on `name` (which
  // then goes on, or fails by a rule).
  void before(DiskCall call, std::string name, std::function<void()> action, int nth = 1) {
    const std::lock_guard<std::mutex> hold(mutex_);
    actions_.push_back({call, std::move(name), nth, 0, std::move(action)});
  }

  // How many calls the rules failed, so a test knows its failure came.
  int failures() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return failures_;
  }

  int openDirectory(const std::filesystem::path& path, Links links,
                    std::unique_ptr<Directory>& directory) override {
    if (const int err = failing(DiskCall::kOpenDirectory, path.native())) return err;
    std::unique_ptr<Directory> real;
    if (const int err = real_.openDirectory(path, links, real)) return err;
    directory = std::make_unique<Folder>(*this, std::move(real));
    return 0;
  }
  FileRead readFile(const std::filesystem::path& path, ReadLimit limit, Links links) override {
    if (const int err = failing(DiskCall::kRead, path.native())) {
      FileRead read;
      read.err = err;
      return read;
    }
    return real_.readFile(path, limit, links);
  }
  int createFile(const std::filesystem::path& path, Readers readers,
                 std::unique_ptr<WritableFile>& file) override {
    if (const int err = failing(DiskCall::kCreate, path.native())) return err;
    std::unique_ptr<WritableFile> real;
    if (const int err = real_.createFile(path, readers, real)) return err;
    file = std::make_unique<File>(*this, path.native(), std::move(real));
    return 0;
  }
  int openLockFile(const std::filesystem::path& path, bool create,
                   std::unique_ptr<LockFile>& file) override {
    if (const int err = failing(DiskCall::kOpenLock, path.native())) return err;
    std::unique_ptr<LockFile> real;
    if (const int err = real_.openLockFile(path, create, real)) return err;
    file = std::make_unique<Lock>(*this, path.native(), std::move(real));
    return 0;
  }
  int status(const std::filesystem::path& path, Links links, struct stat& st) override {
    if (const int err = failing(DiskCall::kStatus, path.native())) return err;
    return real_.status(path, links, st);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (const int err = failing(DiskCall::kRename, from.native(), to.native())) return err;
    return real_.rename(from, to);
  }
  int remove(const std::filesystem::path& path) override {
    if (const int err = failing(DiskCall::kRemove, path.native())) return err;
    return real_.remove(path);
  }
  int makeLink(const std::string& target, const std::filesystem::path& path) override {
    if (const int err = failing(DiskCall::kMakeLink, path.native())) return err;
    return real_.makeLink(target, path);
  }
  int makeDirectory(const std::filesystem::path& path) override {
    if (const int err = failing(DiskCall::kMakeDirectory, path.native())) return err;
    return real_.makeDirectory(path);
  }
  int removeDirectory(const std::filesystem::path& path) override {
    if (const int err = failing(DiskCall::kRemoveDirectory, path.native())) return err;
    return real_.removeDirectory(path);
  }
  int list(const std::filesystem::path& path, std::vector<std::string>& names) override {
    if (const int err = failing(DiskCall::kList, path.native())) return err;
    return real_.list(path, names);
  }
  int mayWriteInto(const std::filesystem::path& path) override { return real_.mayWriteInto(path); }
  int syncDirectory(const std::filesystem::path& path) override {
    if (const int err = failing(DiskCall::kSyncDirectory, path.native())) return err;
    return real_.syncDirectory(path);
  }

 private:
  // A directory opened, its calls failed by the names in it; its own (its
  // list and its sync) by its own name.
  class Folder : public Directory {
   public:
    Folder(FailingDisk& disk, std::unique_ptr<Directory> real)
        : disk_(disk), real_(std::move(real)) {}
    const std::filesystem::path& shownPath() const override { return real_->shownPath(); }
    int status(struct stat& st) override { return real_->status(st); }
    int statusOf(const std::string& name, struct stat& st) override {
      if (const int err = disk_.failing(DiskCall::kStatus, name)) return err;
      return real_->statusOf(name, st);
    }
    FileRead readFile(const std::string& name, ReadLimit limit) override {
      if (const int err = disk_.failing(DiskCall::kRead, name)) {
        FileRead read;
        read.err = err;
        return read;
      }
      return real_->readFile(name, limit);
    }
    int createFile(const std::string& name, Readers readers,
                   std::unique_ptr<WritableFile>& file) override {
      if (const int err = disk_.failing(DiskCall::kCreate, name)) return err;
      std::unique_ptr<WritableFile> real;
      if (const int err = real_->createFile(name, readers, real)) return err;
      file = std::make_unique<File>(disk_, (shownPath() / name).native(), std::move(real));
      return 0;
    }
    int openLockFile(const std::string& name, bool create,
                     std::unique_ptr<LockFile>& file) override {
      if (const int err = disk_.failing(DiskCall::kOpenLock, name)) return err;
      std::unique_ptr<LockFile> real;
      if (const int err = real_->openLockFile(name, create, real)) return err;
      file = std::make_unique<Lock>(disk_, (shownPath() / name).native(), std::move(real));
      return 0;
    }
    int openDirectory(const std::string& name, std::unique_ptr<Directory>& directory) override {
      if (const int err = disk_.failing(DiskCall::kOpenDirectory, name)) return err;
      std::unique_ptr<Directory> real;
      if (const int err = real_->openDirectory(name, real)) return err;
      directory = std::make_unique<Folder>(disk_, std::move(real));
      return 0;
    }
    int makeDirectory(const std::string& name) override {
      if (const int err = disk_.failing(DiskCall::kMakeDirectory, name)) return err;
      return real_->makeDirectory(name);
    }
    int rename(const std::string& from, const std::string& to) override {
      if (const int err = disk_.failing(DiskCall::kRename, from, to)) return err;
      return real_->rename(from, to);
    }
    int remove(const std::string& name) override {
      if (const int err = disk_.failing(DiskCall::kRemove, name)) return err;
      return real_->remove(name);
    }
    int removeDirectory(const std::string& name) override {
      if (const int err = disk_.failing(DiskCall::kRemoveDirectory, name)) return err;
      return real_->removeDirectory(name);
    }
    int makeLink(const std::string& target, const std::string& name) override {
      if (const int err = disk_.failing(DiskCall::kMakeLink, name)) return err;
      return real_->makeLink(target, name);
    }
    int list(std::vector<std::string>& names) override {
      if (const int err = disk_.failing(DiskCall::kList, shownPath().native())) return err;
      return real_->list(names);
    }
    int sync() override {
      if (const int err = disk_.failing(DiskCall::kSyncDirectory, shownPath().native())) return err;
      return real_->sync();
    }

   private:
    FailingDisk& disk_;
    std::unique_ptr<Directory> real_;
  };

  // A new file, its calls failed by the name it was made under.
  class File : public WritableFile {
   public:
    File(FailingDisk& disk, std::string path, std::unique_ptr<WritableFile> real)
        : disk_(disk), path_(std::move(path)), real_(std::move(real)) {}
    int append(std::string_view bytes) override {
      if (const int err = disk_.failing(DiskCall::kAppend, path_)) return err;
      return real_->append(bytes);
    }
    void startWriteback() override { real_->startWriteback(); }
    int sync() override {
      if (const int err = disk_.failing(DiskCall::kSync, path_)) return err;
      return real_->sync();
    }
    int status(struct stat& st) override { return real_->status(st); }
    // A close that fails has closed the file all the same, as close(2) does.
    int close() override {
      const int err = disk_.failing(DiskCall::kClose, path_);
      const int closed = real_->close();
      return err != 0 ? err : closed;
    }

   private:
    FailingDisk& disk_;
    std::string path_;
    std::unique_ptr<WritableFile> real_;
  };

  class Lock : public LockFile {
   public:
    Lock(FailingDisk& disk, std::string path, std::unique_ptr<LockFile> real)
        : disk_(disk), path_(std::move(path)), real_(std::move(real)) {}
    int status(struct stat& st) override { return real_->status(st); }
    int makeReadableByAll() override { return real_->makeReadableByAll(); }
    int lockExclusively() override {
      if (const int err = disk_.failing(DiskCall::kLock, path_)) return err;
      return real_->lockExclusively();
    }

   private:
    FailingDisk& disk_;
    std::string path_;
    std::unique_ptr<LockFile> real_;
  };

  struct Rule {
    DiskCall call;
    std::string name;
    int err;
    int nth;
    bool onwards;
    int seen;
  };

  struct Action {
    DiskCall call;
    std::string name;
    int nth;
    int seen;
    std::function<void()> run;
  };

  // The last name is `name`, or a temporary file of it.
  static bool matches(const std::string& name, std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.empty() || last == name || last.starts_with("." + name + ".quillbrn-");
  }

  // The error the call fails with, 0 when it goes through; every rule
  // counts the call, so each one's nth is its own. A file's sync runs on a
  // thread of its own, so the rules are kept under a lock.
  int failing(DiskCall call, std::string_view path, std::string_view other = {}) {
    std::unique_lock<std::mutex> hold(mutex_);
    for (Action& action : actions_) {
      if (action.call != call) continue;
      if (!matches(action.name, path) && (other.empty() || !matches(action.name, other))) continue;
      if (++action.seen == action.nth) {
        hold.unlock();
        action.run();
        hold.lock();
      }
    }
    int err = 0;
    for (Rule& rule : rules_) {
      if (rule.call != call) continue;
      if (!matches(rule.name, path) && (other.empty() || !matches(rule.name, other))) continue;
      ++rule.seen;
      if (err == 0 && (rule.seen == rule.nth || (rule.onwards && rule.seen > rule.nth))) {
        ++failures_;
        err = rule.err;
      }
    }
    return err;
  }

  Disk& real_;
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<Action> actions_;
  int failures_ = 0;
};

}  // namespace hrmd::quillbrn
