#include "quillbrn/disk/posix_disk.h"

#include <cerrno>
#include <cstring>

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

}  // namespace

PosixDisk::PosixDisk() : calls_(theSystem()) {}

// O_NONBLOCK: opening a FIFO that no one writes would wait for ever; it is
// opened at once instead, and refused by its kind.
FileRead PosixDisk::readFile(const fs::path& path, ReadLimit limit, Links links) {
  FileRead read;
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  const int fd = calls_.open(path.c_str(), flags, 0);
  if (fd < 0) {
    read.err = errno;
    struct stat st {};
    if (read.err == ELOOP && links == Links::kRefuse && calls_.lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
      read.err = 0;
      read.refused = FileRead::Refused::kLink;
    }
    return read;
  }
  if (calls_.fstat(fd, &read.opened) != 0) {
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
      read.err = readFrom(calls_, fd, std::min(size, limit.bytes), read.bytes);
    }
  }
  calls_.close(fd);
  return read;
}

// O_EXCL and O_NOFOLLOW refuse any name that exists, a planted link
// included. The mode is set on the descriptor, so nothing planted since is
// changed through; a file whose mode could not be set is removed again.
int PosixDisk::createFile(const fs::path& path, Readers readers,
                          std::unique_ptr<WritableFile>& file) {
  const int fd =
      calls_.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  if (readers == Readers::kAll && calls_.fchmod(fd, 0644) != 0) {
    const int err = errno;
    calls_.close(fd);
    calls_.unlink(path.c_str());
    return err;
  }
  file = std::make_unique<PosixWritableFile>(calls_, fd);
  return 0;
}

// Read-only is all flock needs, and opens no existing file for writing.
int PosixDisk::openLockFile(const fs::path& path, bool create, std::unique_ptr<LockFile>& file) {
  int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  const int fd = calls_.open(path.c_str(), flags, 0644);
  if (fd < 0) return errno;
  file = std::make_unique<PosixLockFile>(calls_, fd);
  return 0;
}

int PosixDisk::status(const fs::path& path, Links links, struct stat& st) {
  return outcome(links == Links::kFollow ? calls_.stat(path.c_str(), &st)
                                         : calls_.lstat(path.c_str(), &st));
}

int PosixDisk::rename(const fs::path& from, const fs::path& to) {
  return outcome(calls_.rename(from.c_str(), to.c_str()));
}

int PosixDisk::remove(const fs::path& path) {
  return outcome(calls_.unlink(path.c_str()));
}

int PosixDisk::makeLink(const std::string& target, const fs::path& path) {
  return outcome(calls_.symlink(target.c_str(), path.c_str()));
}

// The mode is set on the directory made, opened without following a link:
// one planted in its place since is never changed through.
int PosixDisk::makeDirectory(const fs::path& path) {
  if (calls_.mkdir(path.c_str(), 0755) != 0) return errno;
  const int fd = calls_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && calls_.fchmod(fd, 0755) != 0) err = errno;
  if (fd >= 0) calls_.close(fd);
  if (err != 0) calls_.rmdir(path.c_str());
  return err;
}

int PosixDisk::removeDirectory(const fs::path& path) {
  return outcome(calls_.rmdir(path.c_str()));
}

// readdir tells the end from a failure only by errno, so it is cleared
// before each entry.
int PosixDisk::list(const fs::path& path, std::vector<std::string>& names) {
  DIR* dir = calls_.opendir(path.c_str());
  if (dir == nullptr) return errno;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = calls_.readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  calls_.closedir(dir);
  return err;
}

int PosixDisk::syncDirectory(const fs::path& path) {
  const int fd = calls_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return 0;
  int err = 0;
  while (calls_.fsync(fd) != 0) {
    if (errno == EINTR) continue;
    err = errno;
    break;
  }
  calls_.close(fd);
  return err;
}

}  // namespace hrmd::quillbrn
