#include "host/door_log.h"

namespace hrmd {

namespace {

class NoDoorLog : public DoorLog {
 public:
  void note(std::string_view) override {}
};

}  // namespace

DoorLog& noDoorLog() {
  static NoDoorLog log;
  return log;
}

std::string failureText(std::string_view reportLine) {
  return "failure: " + std::string(reportLine);
}

}  // namespace hrmd
