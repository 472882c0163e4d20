#include "program_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace hrmd::bench {

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void failed(const ProgramRun& run, const std::string& why) {
  std::fprintf(stderr, "make bench: %s: %s\n", commandText(run.argv).c_str(), why.c_str());
  std::exit(1);
}

std::vector<char*> argvOf(const ProgramRun& run) {
  std::vector<char*> argv;
  for (const std::string& arg : run.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

void checkStatus(const ProgramRun& run, int status) {
  if (!WIFEXITED(status)) failed(run, "ended by signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0) failed(run, "exit status " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace

std::string commandText(const std::vector<std::string>& argv) {
  std::string text;
  for (size_t i = 0; i < argv.size(); ++i) {
    std::string arg = argv[i];
    if (i == 0 && arg.find('/') != std::string::npos) arg = arg.substr(arg.rfind('/') + 1);
    text += (i ? " " : "") + arg;
  }
  return text;
}

RunTimes measuredRun(const ProgramRun& run) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = argvOf(run);
  const double start = now();
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) failed(run, std::strerror(error));
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) failed(run, std::strerror(errno));
  }
  RunTimes times;
  times.wall = now() - start;
  checkStatus(run, status);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  times.processor = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return times;
}

double timedRun(const ProgramRun& run) {
  return measuredRun(run).wall;
}

long peakKiB(const ProgramRun& run, const std::string& peakRss, const std::string& scratch) {
  ProgramRun watched(run);
  watched.argv.insert(watched.argv.begin(), {peakRss, scratch});
  timedRun(watched);
  std::ifstream figure(scratch);
  long kib = -1;
  if (!(figure >> kib)) failed(run, "no peak memory from " + commandText({peakRss}));
  return kib;
}

}  // namespace hrmd::bench
