// Runs a shell command line for a test and keeps what it printed on
// standard output (add "2>&1" to the line for standard error too).
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace hrmd::testing {

struct CommandOutput {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string text;
};

inline CommandOutput runCommand(const std::string& command) {
  CommandOutput out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace hrmd::testing
