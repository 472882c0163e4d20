// The door host's figures, measured on the real door in pseudo-terminals:
// the processor time an idle door uses, alone and with a hundred others
// (target: under 0.5% of one core each), and the time from a key to its
// echo in the search entry (target: under 5 ms), beside the time the
// terminal itself takes to echo a byte. Each runs once and prints its
// figure.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_caller.h"

namespace hrmd::testing {
namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time (user and system) used by process `pid` so far, in seconds:
// from /proc/PID/schedstat (nanoseconds) where there is one, else from the
// clock ticks of /proc/PID/stat.
double processorSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A temporary directory with the sample database in it, when the builder
// and the sample node list are there; the door runs in it.
class DoorDirectory {
 public:
  DoorDirectory() {
    char pattern[] = "/tmp/hrmd-bench-XXXXXX";
    path = mkdtemp(pattern);
    const std::string nodeList = std::string(HRMD_SAMPLE_DIR) + "/NODELIST.BBS";
    if (std::filesystem::exists(HRMD_QUILLBRN_BINARY) && std::filesystem::exists(nodeList)) {
      const std::string command = "cd '" + path + "' && '" + HRMD_QUILLBRN_BINARY + "' -q '" +
                                  nodeList + "' >/dev/null 2>&1";
      hasDatabase = std::system(command.c_str()) == 0;
    }
  }
  ~DoorDirectory() { std::filesystem::remove_all(path); }
  std::string path;
  bool hasDatabase = false;
};

// The notice a door without its database shows, waiting for a key.
constexpr const char* kNoDatabaseScreen = "database does not exist";

CallerStart doorStart(const std::string& dir) {
  CallerStart start;
  start.argv = {HRMD_DOOR_BINARY, "-L",        "--caller",  "Bench Caller",
                "--bbs-name",     "Bench BBS", "--minutes", "120"};
  start.directory = dir;
  return start;
}

void BM_IdleDoorProcessorShare(benchmark::State& state) {
  constexpr double kIdleSeconds = 10;
  DoorDirectory dir;
  double share = 0;
  for (auto _ : state) {
    ScriptedCaller door(doorStart(dir.path));
    // The main menu when there is a database, else the notice that there is
    // none: either way the door then waits for the caller.
    const char* waitingAt = dir.hasDatabase ? "Press Choice" : kNoDatabaseScreen;
    if (!door.waitForRaw(waitingAt, 30)) {
      state.SkipWithError("the door never came to a waiting screen");
      return;
    }
    const double cpuBefore = processorSeconds(door.pid());
    const double start = secondsNow();
    while (secondsNow() - start < kIdleSeconds) door.pump(kIdleSeconds);
    const double elapsed = secondsNow() - start;
    share = (processorSeconds(door.pid()) - cpuBefore) / elapsed;
    state.SetIterationTime(elapsed);
    door.hangUp();
    door.waitExit(10);
  }
  state.counters["idle_core_percent"] = share * 100;
  std::printf("idle door: %.3f%% of one core over %.0f s (target: under 0.5%%)\n", share * 100,
              kIdleSeconds);
}

// The reference for the echo: the median time a pseudo-terminal in cooked
// mode takes to echo one typed byte by itself, with `cat` reading it.
double ptyEchoMedian(int keys) {
  CallerStart catStart;
  catStart.argv = {"/bin/cat"};
  ScriptedCaller cat(catStart);
  std::vector<double> delays;
  for (int i = 0; i < keys; ++i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    cat.mark();
    const double sent = secondsNow();
    cat.send(key);
    if (!cat.waitForRaw(key, 5)) break;
    delays.push_back(secondsNow() - sent);
  }
  if (delays.empty()) return 0;
  std::sort(delays.begin(), delays.end());
  return delays[delays.size() / 2];
}

void BM_KeyToEcho(benchmark::State& state) {
  constexpr int kKeys = 200;
  DoorDirectory dir;
  if (!dir.hasDatabase) {
    state.SkipWithError("no sample database: the search entry cannot be reached");
    return;
  }
  std::vector<double> delays;
  for (auto _ : state) {
    ScriptedCaller door(doorStart(dir.path));
    if (!door.waitForRaw("Press Choice", 30)) {
      state.SkipWithError("no main menu");
      return;
    }
    door.mark();
    door.send("E");  // the CITY key menu
    if (!door.waitForRaw("Press Choice (1 to 4)", 10)) {
      state.SkipWithError("no CITY menu");
      return;
    }
    door.mark();
    door.send("2");  // the CITY search entry
    door.waitForRaw("-----", 10);
    door.pump(0.2);
    const double started = secondsNow();
    for (int i = 0; i < kKeys; ++i) {
      const std::string key(1, static_cast<char>('a' + i % 26));
      door.mark();
      const double sent = secondsNow();
      door.send(key);
      if (!door.waitForRaw(key, 5)) {
        state.SkipWithError("a key was not echoed");
        return;
      }
      delays.push_back(secondsNow() - sent);
      // Take it off again, so the line never reaches its longest.
      door.mark();
      door.send("\x7f");
      door.waitForRaw("\b \b", 5);
    }
    state.SetIterationTime(secondsNow() - started);
    door.hangUp();
    door.waitExit(10);
  }
  std::sort(delays.begin(), delays.end());
  const double median = delays[delays.size() / 2];
  const double p99 = delays[delays.size() * 99 / 100];
  const double reference = ptyEchoMedian(kKeys);
  state.counters["echo_median_ms"] = median * 1000;
  state.counters["echo_p99_ms"] = p99 * 1000;
  state.counters["pty_echo_median_ms"] = reference * 1000;
  std::printf(
      "key to echo: median %.3f ms, 99th percentile %.3f ms over %zu keys (target: under 5 ms);\n"
      "  the terminal's own echo of one byte: median %.3f ms\n",
      median * 1000, p99 * 1000, delays.size(), reference * 1000);
}

// A hundred doors waiting at once, as on a busy multi-node BBS: the share
// of one core each uses, against the share a door that polled without
// waiting would use (a whole core).
void BM_HundredIdleDoors(benchmark::State& state) {
  constexpr int kDoors = 100;
  constexpr double kIdleSeconds = 10;
  DoorDirectory dir;
  const char* waitingAt = dir.hasDatabase ? "Press Choice" : kNoDatabaseScreen;
  double share = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<ScriptedCaller>> doors;
    for (int i = 0; i < kDoors; ++i) {
      doors.push_back(std::make_unique<ScriptedCaller>(doorStart(dir.path)));
    }
    for (auto& door : doors) {
      if (!door->waitForRaw(waitingAt, 60)) {
        state.SkipWithError("a door never came to a waiting screen");
        return;
      }
    }
    std::vector<double> before;
    for (auto& door : doors) before.push_back(processorSeconds(door->pid()));
    const double start = secondsNow();
    while (secondsNow() - start < kIdleSeconds) {
      for (auto& door : doors) door->pump(0);
      poll(nullptr, 0, 100);
    }
    const double elapsed = secondsNow() - start;
    double used = 0;
    for (int i = 0; i < kDoors; ++i) used += processorSeconds(doors[i]->pid()) - before[i];
    share = used / elapsed / kDoors;
    state.SetIterationTime(elapsed);
    for (auto& door : doors) door->hangUp();
    for (auto& door : doors) door->waitExit(10);
  }
  state.counters["idle_core_percent_per_door"] = share * 100;
  std::printf(
      "%d idle doors at once: %.3f%% of one core per door, %.1f%% for all (target: under 0.5%% "
      "per door; a door polling without waiting: 100%%)\n",
      kDoors, share * 100, share * 100 * kDoors);
}

BENCHMARK(BM_IdleDoorProcessorShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_KeyToEcho)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredIdleDoors)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace hrmd::testing
