// The log's end line for a call that a fault of the door ends (SIGSEGV and
// the other fatal signals): made ready when the call starts, written from
// the signal handler with what is safe there (open, one write, close).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

namespace hrmd {

// The end text of a call ended by `sig`, for example
//   end: ended by signal SIGSEGV, exit status 139, lasted 6 minutes
// the exit status being the shell's 128 + the signal.
std::string fatalEndText(int sig, double secondsLasted);

// Writes into `out` (room for `size` bytes) the log line of fatalEndText
// at UTC time `now`, as logLine would make it at local time, and returns
// its length; 0 when it does not fit. No allocation, no locale, no lock:
// safe in a signal handler.
size_t formatFatalEndLine(char* out, size_t size, pid_t pid, long utcOffsetSeconds, std::time_t now,
                          double secondsLasted, int sig);

// Makes the line ready for the call of door `pid` that starts now, with the
// log at `path` (as --log gave it, found from the directory the door is
// in): keeps the path, the local time's offset from UTC (taken now, since
// the handler cannot read the time zone) and the start's monotonic time.
// Until then, and after disarmFatalEndLine, writeFatalEndLine writes
// nothing. True when armed; a path too long to open (PATH_MAX bytes or
// more, with no room for its NUL) is never armed, and the line armed
// before it is disarmed.
bool armFatalEndLine(const std::string& path, pid_t pid);
// The call has its end line (or its log failed): no second one.
void disarmFatalEndLine();
// From the handler of a fatal signal: appends the call's end line to the
// log by one write on the file opened with O_APPEND, with no lock (one
// short O_APPEND write never mixes with another door's line); after a
// line end of its own when the log's last line was cut short.
void writeFatalEndLine(int sig);

}  // namespace hrmd
