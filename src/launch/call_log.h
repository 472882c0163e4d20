// What the door log keeps of one call: its start and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/call_values.h"
#include "host/clock.h"
#include "host/door_log.h"
#include "host/end_of_call.h"
#include "launch/command_line.h"

namespace hrmd {

// The texts of the events, for example
//   start: caller "Ann Caller", DOOR32.SYS, 45 minutes left
//   end: idle time-out, exit status 0, lasted 6 minutes
//   bad start: DOOR.SYS: cannot open it (No such file or directory)
// How the call came is the drop file's name in capitals (its kind, and for
// DORINFOn.DEF the node), or "local mode", or "no drop file". A " or \ in
// the caller's name is written \" or \\, so the name always ends at the
// closing quote.
std::string callStartText(const CommandLine& line, const CallValues& values);
// The minutes the call lasted are whole minutes, rounded down.
std::string callEndText(CallEnd how, double secondsLasted);
std::string badStartText(std::string_view why);
// A start with no caller on the connection (launch/call_setup.h says what
// was seen):
//   no caller: standard input is at its end before the first key
std::string noCallerLogText(std::string_view seen);
// A call in which the caller typed past the type-ahead:
//   type-ahead full: 10485504 keys dropped
std::string droppedKeysText(uint64_t keys);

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
