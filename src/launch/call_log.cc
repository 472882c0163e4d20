#include "launch/call_log.h"

#include <algorithm>
#include <cmath>

#include "text/base_name.h"
#include "text/case_folding.h"

namespace hrmd {

namespace {

std::string howTheCallCame(const CommandLine& line) {
  if (line.dropFile.empty()) return line.local ? "local mode" : "no drop file";
  return foldUpper(baseName(line.dropFile));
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

// `text` between double quotes, each " and \ in it escaped with a \, so
// a caller's name can never close the quotes early and add fields of its
// own to the line.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string minutes(long n) {
  return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

std::string callStartText(const CommandLine& line, const CallValues& values) {
  return "start: caller " + quoted(values.callerName) + ", " + howTheCallCame(line) + ", " +
         minutes(values.minutesLeft) + " left";
}

std::string callEndText(CallEnd how, double secondsLasted) {
  const long lasted = static_cast<long>(std::floor(std::max(secondsLasted, 0.0) / 60.0));
  return "end: " + howTheCallEnded(how) + ", exit status " + std::to_string(exitStatusFor(how)) +
         ", lasted " + minutes(lasted);
}

std::string badStartText(std::string_view why) {
  return "bad start: " + std::string(why);
}

std::string noCallerLogText(std::string_view seen) {
  return "no caller: " + std::string(seen);
}

std::string droppedKeysText(uint64_t keys) {
  return "type-ahead full: " + std::to_string(keys) + (keys == 1 ? " key" : " keys") + " dropped";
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
