#include "quillbrn/disk/posix_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

SystemCalls& theSystem() {
  static SystemCalls calls;
  return calls;
}

// 0, or the errno value of the call that just failed.
int outcome(int result) {
  return result == 0 ? 0 : errno;
}

// A new file's descriptor, written to the end and then synced and closed.
class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) calls_.close(fd_);
  }
  PosixWritableFile(const PosixWritableFile&) = delete;
  PosixWritableFile& operator=(const PosixWritableFile&) = delete;

  // A write may take fewer bytes than it was given, or be interrupted by a
  // signal before it took any: both are carried on from where it stopped.
  int append(std::string_view bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = calls_.write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      done += static_cast<size_t>(n);
    }
    return 0;
  }
  void startWriteback() override { calls_.startWriteback(fd_); }
  int sync() override {
    for (;;) {
      if (calls_.fsync(fd_) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }
  int status(struct stat& st) override { return outcome(calls_.fstat(fd_, &st)); }
  // Never retried: after an interrupted close the descriptor is gone on
  // Linux, and closing it again could close another file's.
  int close() override {
    const int fd = fd_;
    fd_ = -1;
    return outcome(calls_.close(fd));
  }

 private:
  SystemCalls& calls_;
  int fd_;
};

class PosixLockFile : public LockFile {
 public:
  PosixLockFile(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  ~PosixLockFile() override { calls_.close(fd_); }
  PosixLockFile(const PosixLockFile&) = delete;
  PosixLockFile& operator=(const PosixLockFile&) = delete;

  int status(struct stat& st) override { return outcome(calls_.fstat(fd_, &st)); }
  int makeReadableByAll() override { return outcome(calls_.fchmod(fd_, 0644)); }
  int lockExclusively() override {
    for (;;) {
      if (calls_.flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

 private:
  SystemCalls& calls_;
  int fd_;
};

// Up to `count` bytes from the start of `fd` into one buffer of that size;
// fewer only when the file was cut short meanwhile.
int readFrom(SystemCalls& calls, int fd, size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  size_t got = 0;
  while (got < count) {
    const ssize_t n = calls.pread(fd, bytes.data() + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

int fsyncOf(SystemCalls& calls, int fd) {
  for (;;) {
    if (calls.fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Each call below works on `name` taken from the directory `dir` (AT_FDCWD
// for a path-based call); `follow` follows a link at the name.

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// O_NONBLOCK: opening a FIFO that no one writes would wait for ever; it is
// opened at once instead, and refused by its kind.
FileRead readFileAt(SystemCalls& calls, int dir, const char* name, ReadLimit limit, bool follow) {
  FileRead read;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!follow) flags |= O_NOFOLLOW;
  const int fd = calls.openat(dir, name, flags, 0);
  if (fd < 0) {
    read.err = errno;
    struct stat st {};
    if (read.err == ELOOP && !follow && calls.fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      read.err = 0;
      read.refused = FileRead::Refused::kLink;
    }
    return read;
  }
  if (calls.fstat(fd, &read.opened) != 0) {
    read.err = errno;
  } else if (S_ISDIR(read.opened.st_mode)) {
    read.err = EISDIR;
  } else if (!S_ISREG(read.opened.st_mode)) {
    read.refused = FileRead::Refused::kNotRegular;
  } else {
    const size_t size = static_cast<size_t>(read.opened.st_size);
    if (limit.kind == ReadLimit::Kind::kWhole && size > limit.bytes) {
      read.refused = FileRead::Refused::kTooLarge;
    } else {
      read.err = readFrom(calls, fd, std::min(size, limit.bytes), read.bytes);
    }
  }
  calls.close(fd);
  return read;
}

// O_EXCL and O_NOFOLLOW refuse any name that exists, a planted link
// included. The mode is set on the descriptor, so nothing planted since is
// changed through; a file whose mode could not be set is removed again.
int createFileAt(SystemCalls& calls, int dir, const char* name, Readers readers,
                 std::unique_ptr<WritableFile>& file) {
  const int fd =
      calls.openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  if (readers == Readers::kAll && calls.fchmod(fd, 0644) != 0) {
    const int err = errno;
    calls.close(fd);
    calls.unlinkat(dir, name, 0);
    return err;
  }
  file = std::make_unique<PosixWritableFile>(calls, fd);
  return 0;
}

// Read-only is all flock needs, and opens no existing file for writing.
int openLockFileAt(SystemCalls& calls, int dir, const char* name, bool create,
                   std::unique_ptr<LockFile>& file) {
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  const int fd = calls.openat(dir, name, flags, 0644);
  if (fd < 0) return errno;
  file = std::make_unique<PosixLockFile>(calls, fd);
  return 0;
}

// The mode is set on the directory made, opened without following a link:
// one planted in its place since is never changed through.
int makeDirectoryAt(SystemCalls& calls, int dir, const char* name) {
  if (calls.mkdirat(dir, name, 0755) != 0) return errno;
  const int fd = calls.openat(dir, name, kDirectoryFlags | O_NOFOLLOW, 0);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && calls.fchmod(fd, 0755) != 0) err = errno;
  if (fd >= 0) calls.close(fd);
  if (err != 0) calls.unlinkat(dir, name, AT_REMOVEDIR);
  return err;
}

// readdir tells the end from a failure only by errno, so it is cleared
// before each entry.
int listOf(SystemCalls& calls, int fd, std::vector<std::string>& names) {
  DIR* dir = calls.opendirat(fd);
  if (dir == nullptr) return errno;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = calls.readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  calls.closedir(dir);
  return err;
}

// A directory at `name`, opened to read its names when it can be: one with
// write and search rights but no read right (a drop box) is still written
// into, through a descriptor that names it without reading it, and is then
// neither listed nor synced.
int openDirectoryAt(SystemCalls& calls, int dir, const char* name, bool follow,
                    const fs::path& shown, std::unique_ptr<Directory>& directory);

class PosixDirectory : public Directory {
 public:
  PosixDirectory(SystemCalls& calls, int fd, bool readable, fs::path shown)
      : calls_(calls), fd_(fd), readable_(readable), shown_(std::move(shown)) {}
  ~PosixDirectory() override { calls_.close(fd_); }
  PosixDirectory(const PosixDirectory&) = delete;
  PosixDirectory& operator=(const PosixDirectory&) = delete;

  const fs::path& shownPath() const override { return shown_; }
  int status(struct stat& st) override { return outcome(calls_.fstat(fd_, &st)); }
  int statusOf(const std::string& name, struct stat& st) override {
    return outcome(calls_.fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
  }
  FileRead readFile(const std::string& name, ReadLimit limit) override {
    return readFileAt(calls_, fd_, name.c_str(), limit, false);
  }
  int createFile(const std::string& name, Readers readers,
                 std::unique_ptr<WritableFile>& file) override {
    return createFileAt(calls_, fd_, name.c_str(), readers, file);
  }
  int openLockFile(const std::string& name, bool create, std::unique_ptr<LockFile>& file) override {
    return openLockFileAt(calls_, fd_, name.c_str(), create, file);
  }
  int openDirectory(const std::string& name, std::unique_ptr<Directory>& directory) override {
    return openDirectoryAt(calls_, fd_, name.c_str(), false, shown_ / name, directory);
  }
  int makeDirectory(const std::string& name) override {
    return makeDirectoryAt(calls_, fd_, name.c_str());
  }
  int rename(const std::string& from, const std::string& to) override {
    return outcome(calls_.renameat(fd_, from.c_str(), fd_, to.c_str()));
  }
  int remove(const std::string& name) override {
    return outcome(calls_.unlinkat(fd_, name.c_str(), 0));
  }
  int removeDirectory(const std::string& name) override {
    return outcome(calls_.unlinkat(fd_, name.c_str(), AT_REMOVEDIR));
  }
  int makeLink(const std::string& target, const std::string& name) override {
    return outcome(calls_.symlinkat(target.c_str(), fd_, name.c_str()));
  }
  int list(std::vector<std::string>& names) override {
    return readable_ ? listOf(calls_, fd_, names) : EACCES;
  }
  int sync() override { return readable_ ? fsyncOf(calls_, fd_) : 0; }

 private:
  SystemCalls& calls_;
  int fd_;
  bool readable_;
  fs::path shown_;
};

int openDirectoryAt(SystemCalls& calls, int dir, const char* name, bool follow,
                    const fs::path& shown, std::unique_ptr<Directory>& directory) {
  const int flags = kDirectoryFlags | (follow ? 0 : O_NOFOLLOW);
  bool readable = true;
  int fd = calls.openat(dir, name, flags, 0);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = calls.openat(dir, name, (flags & ~O_RDONLY) | O_PATH, 0);
  }
  if (fd < 0) return errno;
  directory = std::make_unique<PosixDirectory>(calls, fd, readable, shown);
  return 0;
}

}  // namespace

PosixDisk::PosixDisk() : calls_(theSystem()) {}

int PosixDisk::openDirectory(const fs::path& path, Links links,
                             std::unique_ptr<Directory>& directory) {
  return openDirectoryAt(calls_, AT_FDCWD, path.c_str(), links == Links::kFollow, path, directory);
}

FileRead PosixDisk::readFile(const fs::path& path, ReadLimit limit, Links links) {
  return readFileAt(calls_, AT_FDCWD, path.c_str(), limit, links == Links::kFollow);
}

int PosixDisk::createFile(const fs::path& path, Readers readers,
                          std::unique_ptr<WritableFile>& file) {
  return createFileAt(calls_, AT_FDCWD, path.c_str(), readers, file);
}

int PosixDisk::openLockFile(const fs::path& path, bool create, std::unique_ptr<LockFile>& file) {
  return openLockFileAt(calls_, AT_FDCWD, path.c_str(), create, file);
}

int PosixDisk::status(const fs::path& path, Links links, struct stat& st) {
  const int flags = links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW;
  return outcome(calls_.fstatat(AT_FDCWD, path.c_str(), &st, flags));
}

int PosixDisk::rename(const fs::path& from, const fs::path& to) {
  return outcome(calls_.renameat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()));
}

int PosixDisk::remove(const fs::path& path) {
  return outcome(calls_.unlinkat(AT_FDCWD, path.c_str(), 0));
}

int PosixDisk::makeLink(const std::string& target, const fs::path& path) {
  return outcome(calls_.symlinkat(target.c_str(), AT_FDCWD, path.c_str()));
}

int PosixDisk::makeDirectory(const fs::path& path) {
  return makeDirectoryAt(calls_, AT_FDCWD, path.c_str());
}

int PosixDisk::removeDirectory(const fs::path& path) {
  return outcome(calls_.unlinkat(AT_FDCWD, path.c_str(), AT_REMOVEDIR));
}

int PosixDisk::list(const fs::path& path, std::vector<std::string>& names) {
  const int fd = calls_.openat(AT_FDCWD, path.c_str(), kDirectoryFlags, 0);
  if (fd < 0) return errno;
  const int err = listOf(calls_, fd, names);
  calls_.close(fd);
  return err;
}

int PosixDisk::mayWriteInto(const fs::path& path) {
  return outcome(calls_.faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS));
}

// A directory this run cannot open cannot be synced, and is passed over.
int PosixDisk::syncDirectory(const fs::path& path) {
  const int fd = calls_.openat(AT_FDCWD, path.c_str(), kDirectoryFlags, 0);
  if (fd < 0) return 0;
  const int err = fsyncOf(calls_, fd);
  calls_.close(fd);
  return err;
}

}  // namespace hrmd::quillbrn
