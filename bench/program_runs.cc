#include "program_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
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

long vmHwmKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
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

double timedRun(const ProgramRun& run) {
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
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) failed(run, std::strerror(errno));
  }
  const double seconds = now() - start;
  checkStatus(run, status);
  return seconds;
}

PeakMemory peakMemory(const ProgramRun& run) {
  std::vector<char*> argv = argvOf(run);
  const pid_t pid = fork();
  if (pid < 0) failed(run, std::strerror(errno));
  if (pid == 0) {
    const int out = open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    // Stopped at the exec, so the parent can ask to see the exit.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  PeakMemory peak;
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) {
      if (errno == EINTR) continue;
      failed(run, std::strerror(errno));
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (!peak.exact) peak.kib = usage.ru_maxrss;
      checkStatus(run, status);
      return peak;
    }
    if (!WIFSTOPPED(status)) continue;
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak.kib = vmHwmKiB(pid);
      peak.exact = peak.kib > 0;
    } else if (WSTOPSIG(status) == SIGTRAP && !peak.exact) {
      // The stop at the exec: from here on, the exit stops it too.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    } else {
      deliver = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
}

}  // namespace hrmd::bench
