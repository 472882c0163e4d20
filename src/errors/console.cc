#include "errors/console.h"

#include <cstdio>
#include <string>

namespace hrmd {

void StderrConsole::writeLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace hrmd
