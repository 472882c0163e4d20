#include "launch/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "text/control_characters.h"
#include "text/cp437.h"

namespace hrmd {

namespace {

constexpr const char* kProgram = "harrowmeldine";

}  // namespace

std::string logPathFrom(const std::string& path, const std::string& startingDirectory) {
  if (path.empty() || path.starts_with('/') || startingDirectory.empty()) return path;
  return startingDirectory + (startingDirectory.ends_with('/') ? "" : "/") + path;
}

std::string logLine(const std::tm& when, pid_t pid, std::string_view text) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &when) == 0) stamp[0] = '\0';
  return std::string(stamp) + " " + kProgram + "[" + std::to_string(pid) +
         "]: " + cp437ToUtf8(withoutControlCharacters(text)) + "\n";
}

namespace {

// How long a line waits for the log's lock before it goes without it.
constexpr double kLockWaitSeconds = 0.5;

// Takes the lock (flock) that every door holds on the log for the look at
// its end and the write after it, so no door looks while another door's
// line is half in the file (a file's size grows during a write), which
// would look cut short. Doors hold it for microseconds; a program that
// keeps the log locked holds a door up for at most kLockWaitSeconds, with
// no lock then. The waits between tries are short and few.
bool lockForTheLine(int fd) {
  long pauseNs = 100000;
  double waited = 0;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // A file system without locks: no door can hold one either.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kLockWaitSeconds) return false;
    const timespec pause{0, pauseNs};
    nanosleep(&pause, nullptr);
    waited += static_cast<double>(pauseNs) / 1e9;
    pauseNs = std::min(pauseNs * 2, 10000000L);
  }
}

// True when the plain file open on `fd` ends inside a line: a write before
// was cut short. Read through a descriptor of its own, since `fd` is open
// for writing only; a file the door may not read counts as ended.
bool endsInsideALine(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size == 0) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int readFd = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (readFd < 0) return false;
  char last = '\n';
  const bool read = pread(readFd, &last, 1, st.st_size - 1) == 1;
  ::close(readFd);
  return read && last != '\n';
}

}  // namespace

bool appendToFile(const std::string& path, std::string_view bytes, std::string& error) {
  // O_NONBLOCK: a FIFO that nobody reads fails at once instead of holding
  // the call up; it changes nothing for a plain file.
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0640);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A write cut short (a full disk, a file-size limit) cannot end its own
  // line: the rest would be a second write, which could land after another
  // door's line, and there was no room for even a line end. So a line looks
  // first, and starts with the line end the part before it lacks instead of
  // being glued to it. Only a plain file has an end to look at; a device or
  // a FIFO is written as it is.
  struct stat st;
  const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string fresh;
  std::string_view line = bytes;
  if (plain && lockForTheLine(fd) && endsInsideALine(fd)) {
    fresh.reserve(bytes.size() + 1);
    fresh += '\n';
    fresh += bytes;
    line = fresh;
  }
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  const int writeErrno = errno;
  ::close(fd);  // and the lock with it
  if (written < 0) {
    error = std::strerror(writeErrno);
    return false;
  }
  if (static_cast<size_t>(written) != line.size()) {
    error = "the line was cut short";
    return false;
  }
  return true;
}

std::tm localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

void LogFile::note(std::string_view text) {
  if (failed_) return;
  std::string error;
  if (world_.append(path_, logLine(world_.localTime(), pid_, text), error)) return;
  failed_ = true;
  if (world_.complain) {
    world_.complain(std::string(kProgram) + ": cannot write the log " + path_ + " (" + error +
                    "); going on without it");
  }
}

}  // namespace hrmd
