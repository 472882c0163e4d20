// The door started as a BBS in socket mode starts it: one end of a socket
// pair handed over, standard input and output on /dev/null.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace hrmd::testing {

// Runs `args` (the program first) in `dir`, with `doorEnd`, the door's end
// of the caller's socket, kept open across exec, and closes `doorEnd` here.
// Returns the door's process.
inline pid_t startDoorOnSocket(const std::string& dir, std::vector<std::string> args, int doorEnd) {
  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(doorEnd, F_SETFD, 0);  // the door's end stays open across exec
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(doorEnd);
  return pid;
}

}  // namespace hrmd::testing
