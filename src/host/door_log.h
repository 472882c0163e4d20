// The door log: one line for the sysop per event of a call (its start, its
// end, each line of a failure report). Abstract so tests can record it; the
// real one is the file of --log (host/log_file.h), made only in main.
#pragma once

#include <string>
#include <string_view>

#include "host/call_values.h"
#include "host/clock.h"
#include "host/command_line.h"
#include "host/end_of_call.h"

namespace hrmd {

class DoorLog {
 public:
  virtual ~DoorLog() = default;
  // Notes one event; `text` is the line without its time stamp or line end.
  // Never throws and never ends or holds up the call: a log that cannot be
  // written is the log's own trouble.
  virtual void note(std::string_view text) = 0;
};

// The log of a door started without --log: notes nothing.
DoorLog& noDoorLog();

// The texts of the events, for example
//   start: caller "Ann Caller", DOOR32.SYS, 45 minutes left
//   end: idle time-out, exit status 0, lasted 6 minutes
//   failure: Error # 53 in line 130.
//   bad start: DOOR.SYS: cannot open it (No such file or directory)
// How the call came is the drop file's name in capitals (its kind, and for
// DORINFOn.DEF the node), or "local mode", or "no drop file".
std::string callStartText(const CommandLine& line, const CallValues& values);
// The minutes the call lasted are whole minutes, rounded down.
std::string callEndText(CallEnd how, double secondsLasted);
std::string failureText(std::string_view reportLine);
std::string badStartText(std::string_view why);

// Notes the start and the end of one call, timing it on `clock`.
class CallLog {
 public:
  CallLog(DoorLog& log, Clock& clock) : log_(log), clock_(clock) {}
  void started(const CommandLine& line, const CallValues& values);
  // Notes how the call ended and returns the exit status for it.
  int ended(CallEnd how);

 private:
  DoorLog& log_;
  Clock& clock_;
  double startTime_ = 0;
};

}  // namespace hrmd
