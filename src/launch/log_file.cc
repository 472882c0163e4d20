#include "launch/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "text/control_characters.h"
#include "text/cp437.h"

namespace hrmd {

namespace {

constexpr const char* kProgram = "harrowmeldine";

}  // namespace

std::string logLine(const std::tm& when, pid_t pid, std::string_view text) {
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &when) == 0) stamp[0] = '\0';
  return std::string(stamp) + " " + kProgram + "[" + std::to_string(pid) +
         "]: " + cp437ToUtf8(withoutControlCharacters(text)) + "\n";
}

bool appendToFile(const std::string& path, std::string_view bytes, std::string& error) {
  // O_NONBLOCK: a FIFO that nobody reads fails at once instead of holding
  // the call up; it changes nothing for a plain file.
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0640);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ssize_t written;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  const int writeErrno = errno;
  ::close(fd);
  if (written < 0) {
    error = std::strerror(writeErrno);
    return false;
  }
  if (static_cast<size_t>(written) != bytes.size()) {
    // A second write could land between another door's lines.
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
