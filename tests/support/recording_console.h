// A local console for tests that keeps the lines it was given.
#pragma once

#include <string>
#include <vector>

#include "errors/console.h"

namespace hrmd::testing {

class RecordingConsole : public Console {
 public:
  void writeLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace hrmd::testing
