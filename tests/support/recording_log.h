// A door log for tests that keeps the texts it was given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/door_log.h"

namespace hrmd::testing {

class RecordingLog : public DoorLog {
 public:
  void note(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

}  // namespace hrmd::testing
