#include "quillbrn/intake/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"

namespace hrmd::quillbrn {

namespace {

[[noreturn]] void cannotRead(const std::string& path, const std::string& why) {
  throw BuildError("cannot read " + shownName(path) + ": " + why);
}

// What a file that is not a regular one is, for the message refusing it.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

std::string sizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MB";
  }
  return std::to_string(bytes) + " bytes";
}

// An open regular file, closed on every way out.
class OpenFile {
 public:
  // O_NONBLOCK: opening a FIFO that no one writes would wait for ever; it
  // is opened at once instead, and refused by its type below.
  OpenFile(Disk& disk, const std::string& path, Links links, bool* absent)
      : disk_(disk), path_(path) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == Links::kRefuse) flags |= O_NOFOLLOW;
    fd_ = disk_.open(path.c_str(), flags, 0);
    if (fd_ < 0) {
      const int err = errno;
      if (err == ENOENT && absent != nullptr) {
        *absent = true;
        return;
      }
      struct stat st {};
      if (err == ELOOP && links == Links::kRefuse && disk_.lstat(path.c_str(), &st) == 0 &&
          S_ISLNK(st.st_mode)) {
        cannotRead(path, "it is a symbolic link, not a regular file");
      }
      cannotRead(path, std::strerror(err));
    }
    struct stat st {};
    if (disk_.fstat(fd_, &st) != 0) fail(errno);
    if (S_ISDIR(st.st_mode)) fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      close();
      cannotRead(path, std::string("it is ") + kindOf(st.st_mode) + ", not a regular file");
    }
    size_ = static_cast<size_t>(st.st_size);
    stat_ = st;
  }
  ~OpenFile() { close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  size_t size() const { return size_; }
  const struct stat& status() const { return stat_; }

  // Up to `count` bytes from the start into one buffer of that size; fewer
  // only when the file was cut short meanwhile.
  std::string read(size_t count) {
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
      const ssize_t n = disk_.pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno);
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

  [[noreturn]] void tooLarge(size_t largest) {
    close();
    throw BuildError(shownName(path_) + " is larger than " + sizeText(largest) +
                     ", which no node list or difference file is; it is not read");
  }

 private:
  [[noreturn]] void fail(int err) {
    close();
    cannotRead(path_, std::strerror(err));
  }
  void close() {
    if (fd_ >= 0) disk_.close(fd_);
    fd_ = -1;
  }

  Disk& disk_;
  const std::string& path_;
  int fd_ = -1;
  size_t size_ = 0;
  struct stat stat_ {};
};

}  // namespace

std::optional<std::string> readFileIfPresent(Disk& disk, const std::string& path, size_t largest,
                                             Links links, struct stat* opened) {
  bool absent = false;
  OpenFile file(disk, path, links, &absent);
  if (absent) return std::nullopt;
  if (opened != nullptr) *opened = file.status();
  if (file.size() > largest) file.tooLarge(largest);
  return file.read(file.size());
}

std::string readFile(Disk& disk, const std::string& path, size_t largest, Links links) {
  OpenFile file(disk, path, links, nullptr);
  if (file.size() > largest) file.tooLarge(largest);
  return file.read(file.size());
}

std::string readFileHead(Disk& disk, const std::string& path, size_t head, Links links) {
  OpenFile file(disk, path, links, nullptr);
  return file.read(std::min(head, file.size()));
}

}  // namespace hrmd::quillbrn
