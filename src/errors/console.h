// The local console: plain lines for the sysop, used for failure reports
// while the door host cannot send output. The real one is standard error.
#pragma once

#include <string_view>

namespace hrmd {

class Console {
 public:
  virtual ~Console() = default;
  virtual void writeLine(std::string_view line) = 0;
};

class StderrConsole : public Console {
 public:
  void writeLine(std::string_view line) override;
};

}  // namespace hrmd
