#include "host/door_log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace hrmd {

namespace {

class NoDoorLog : public DoorLog {
 public:
  void note(std::string_view) override {}
};

std::string howTheCallCame(const CommandLine& line) {
  if (line.dropFile.empty()) return line.local ? "local mode" : "no drop file";
  const size_t slash = line.dropFile.find_last_of('/');
  std::string name = slash == std::string::npos ? line.dropFile : line.dropFile.substr(slash + 1);
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  return name;
}

std::string howTheCallEnded(CallEnd how) {
  switch (how) {
    case CallEnd::kReturnToBbs:
      return "returned to the BBS";
    case CallEnd::kIdleTimeOut:
      return "idle time-out";
    case CallEnd::kTimeUp:
      return "time used up";
    case CallEnd::kHungUp:
      return "hang-up or signal";
    case CallEnd::kAborted:
      return "failure";
  }
  return "failure";
}

std::string minutes(long n) {
  return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

DoorLog& noDoorLog() {
  static NoDoorLog log;
  return log;
}

std::string callStartText(const CommandLine& line, const CallValues& values) {
  return "start: caller \"" + values.callerName + "\", " + howTheCallCame(line) + ", " +
         minutes(values.minutesLeft) + " left";
}

std::string callEndText(CallEnd how, double secondsLasted) {
  const long lasted = static_cast<long>(std::floor(std::max(secondsLasted, 0.0) / 60.0));
  return "end: " + howTheCallEnded(how) + ", exit status " + std::to_string(exitStatusFor(how)) +
         ", lasted " + minutes(lasted);
}

std::string failureText(std::string_view reportLine) {
  return "failure: " + std::string(reportLine);
}

std::string badStartText(std::string_view why) {
  return "bad start: " + std::string(why);
}

void CallLog::started(const CommandLine& line, const CallValues& values) {
  startTime_ = clock_.now();
  log_.note(callStartText(line, values));
}

int CallLog::ended(CallEnd how) {
  log_.note(callEndText(how, clock_.now() - startTime_));
  return exitStatusFor(how);
}

}  // namespace hrmd
