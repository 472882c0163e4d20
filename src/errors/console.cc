#include "errors/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace hrmd {

void StderrConsole::writeLine(std::string_view line) {
  std::string text(line);
  // The caller's terminal may be the sysop's own in raw mode, where a bare
  // line feed would step each report line across the screen.
  text += isatty(STDERR_FILENO) ? "\r\n" : "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace hrmd
