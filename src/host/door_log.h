// The door log: one line for the sysop per event of a call (its start, its
// end, each line of a failure report). Abstract so tests can record it; the
// real one is the file of --log (launch/log_file.h), made only in main.
#pragma once

#include <string>
#include <string_view>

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

// The event of one line of a failure report: "failure: Error # 53 in line 130."
std::string failureText(std::string_view reportLine);

}  // namespace hrmd
