// The door log as a file that the doors of every node may share (--log).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "host/door_log.h"

namespace hrmd {

// One line of the log, line end included:
//   "2026-12-22 03:00:01 harrowmeldine[1234]: " and `text`
// at the local time `when`. Control characters are taken out of the text,
// as they are taken out of the names a drop file gives before the caller
// sees them, so one event is always one line; bytes above 127 are code
// page 437 and are written as UTF-8, as a UTF-8 caller sees them.
std::string logLine(const std::tm& when, pid_t pid, std::string_view text);

// Appends `bytes` to the file at `path` by one write() on the file opened
// with O_APPEND for this write alone (and created with mode 0640 when it is
// not there), so lines that doors write at once never mix. When the file
// ends inside a line (a write before it was cut short), a line end goes
// first, in the same write. For that look it takes the file's exclusive
// lock, waiting up to half a second for another program that holds it, then
// writing without the lock. False with `error` (the system's reason) when
// it cannot be opened or the write does not take all of `bytes`.
bool appendToFile(const std::string& path, std::string_view bytes, std::string& error);

// The local time now.
std::tm localTimeNow();

// Where a --log path leads for a door started in `startingDirectory`: an
// absolute path as it is, a relative one from that directory (and as it is
// when the directory is not known, empty).
std::string logPathFrom(const std::string& path, const std::string& startingDirectory);

// Each event is appended as one line by appendToFile. Opening the file for
// every line means a log that logrotate has moved away is made anew at the
// next line, with no signal and no copytruncate.
class LogFile : public DoorLog {
 public:
  // What the door needs from the world: the local time, and the one line
  // for standard error when the log cannot be written.
  struct World {
    std::function<std::tm()> localTime = localTimeNow;
    std::function<bool(const std::string&, std::string_view, std::string&)> append = appendToFile;
    std::function<void(std::string_view)> complain;
  };

  LogFile(std::string path, pid_t pid, World world)
      : path_(std::move(path)), pid_(pid), world_(std::move(world)) {}

  // At the first line that cannot be written, complains once and notes
  // nothing more: the door goes on without its log.
  void note(std::string_view text) override;

 private:
  std::string path_;
  pid_t pid_;
  World world_;
  bool failed_ = false;
};

}  // namespace hrmd
