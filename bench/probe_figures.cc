// The probe's figures, each beside its reference in the same run:
// - the wall time of quillbrn --probe over 2,000 loopback addresses, 200
//   of them silent, at the default concurrency, as a ratio to its bound
//   ceil(2000 / 32) x the first-byte wait (goal <= 1.2);
// - its peak memory, against its database's telnet file (goal <= 2x the
//   telnet file + 8 MB);
// - the door's write calls per record screen with an answer line, against
//   the same screens without one (goal: one write per screen, as ever).
// The names resolve through a hosts file (CARES_HOSTS) to boards on
// loopback that this program serves; nothing leaves the machine.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "figures_table.h"
#include "program_runs.h"
#include "support/loopback_boards.h"
#include "support/scripted_caller.h"
#include "turns.h"

namespace hrmd::bench {
namespace {

namespace fs = std::filesystem;
using testing::BoardKind;
using testing::CallerStart;
using testing::LoopbackBoards;
using testing::ScriptedCaller;

constexpr int kAddresses = 2000;
constexpr int kSilent = 200;
constexpr int kConcurrency = 32;
// The first-byte wait of these runs: shorter than the default 5 s, so the
// figures take seconds, not minutes; the bound scales with it.
constexpr int kFirstByteWait = 2;
constexpr int kScreens = 40;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "probe_figures: %s\n", why.c_str());
  std::exit(1);
}

std::string verdict(bool met) {
  return met ? "met" : "MISSED";
}

// A node list of kAddresses boards, every tenth at the silent board's port,
// the rest at the banner board's; and the hosts file naming them all.
void writeList(const fs::path& dir, int banner, int silent) {
  std::ofstream list(dir / "NODELIST.BBS", std::ios::binary);
  std::ofstream hosts(dir / "hosts");
  list << ";A Bench list\r\n";
  for (int i = 0; i < kAddresses; ++i) {
    const int net = 100 + i / 500;
    const int node = i % 500 + 1;
    const std::string host = "b" + std::to_string(i) + ".example.net";
    if (node == 1)
      list << "Host," << net << ",Net_" << net << ",Conway_AR,Sy,Unpublished,9600,CM\r\n";
    list << "," << node << ",Board_" << i << ",Conway_AR,Sy_Example,Unpublished,9600,CM,ITN:"
         << (i % (kAddresses / kSilent) == 0 ? silent : banner) << ",INA:" << host << "\r\n";
    hosts << "127.0.0.1 " << host << "\n";
  }
}

ProgramRun probeRun(const fs::path& dir) {
  return ProgramRun({"env", "CARES_HOSTS=" + (dir / "hosts").string(), HRMD_QUILLBRN_BINARY, "-q",
                     "--probe", dir.string(), "--probe-allow", "127.0.0.0/8", "--first-byte-wait",
                     std::to_string(kFirstByteWait)});
}

// The write calls of each record screen of a browse by net, in a door
// started in `dir`.
std::vector<double> screenWrites(const fs::path& dir) {
  CallerStart start;
  start.argv = {HRMD_DOOR_BINARY, "-L", "--caller", "Bench Caller", "--minutes", "600"};
  start.directory = dir.string();
  ScriptedCaller door(start);
  if (!door.started() || !door.waitFor("minutes remaining)", 60)) fail("door: no main menu");
  door.send("A");
  if (!door.waitFor("Press Choice (1 to 4)")) fail("door: no key menu");
  door.send("1");
  if (!door.waitFor("Another Net)")) fail("door: no record screen");
  std::vector<double> writes;
  for (int i = 0; i < kScreens; ++i) {
    const long before = door.figures().writeCalls;
    door.send("N");
    if (!door.waitFor("Another Net)")) fail("door: no record screen after a key");
    writes.push_back(static_cast<double>(door.figures().writeCalls - before));
  }
  return writes;
}

}  // namespace
}  // namespace hrmd::bench

int main() {
  using namespace hrmd::bench;
  char pattern[] = "/tmp/hrmd-probe-figures-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) fail("mkdtemp");
  const fs::path dir = pattern;
  LoopbackBoards boards;
  const int banner = boards.add(BoardKind::kBanner);
  const int silent = boards.add(BoardKind::kSilent);
  boards.serve();
  writeList(dir, banner, silent);
  const fs::path plain = dir / "plain";
  fs::create_directory(plain);
  measuredRun(ProgramRun(
      {HRMD_QUILLBRN_BINARY, "-q", "-o", plain.string(), (dir / "NODELIST.BBS").string()}));
  fs::copy_file(dir / "hosts", plain / "hosts");
  FiguresTable table;

  const double bound = std::ceil(static_cast<double>(kAddresses) / kConcurrency) * kFirstByteWait;
  const double wall = timedRun(probeRun(plain));
  table.add({"wall time of quillbrn --probe, " + std::to_string(kAddresses) + " addresses, " +
                 std::to_string(kSilent) + " silent, " + std::to_string(kConcurrency) +
                 " at once, first-byte wait " + std::to_string(kFirstByteWait) + " s",
             printed("%.1f s, %.2fx the bound", wall, wall / bound),
             printed("bound ceil(%d / %d) x %d s = %.0f s", kAddresses, kConcurrency,
                     kFirstByteWait, bound),
             "<= 1.2x", verdict(wall / bound <= 1.2)});

  const long telnetKiB = static_cast<long>(fs::file_size(plain / "HRMDTEL.DAT") / 1024);
  const long peak = peakKiB(probeRun(plain), HRMD_PEAK_RSS_BINARY, (dir / "peak").string());
  const long goal = 2 * telnetKiB + 8 * 1024;
  table.add({"peak memory of quillbrn --probe (peak resident)", printed("%ld KiB", peak),
             printed("telnet file %ld KiB", telnetKiB), printed("<= %ld KiB", goal),
             verdict(peak <= goal)});

  // Without results, then with a probe's: every board has an answer line.
  const fs::path unprobed = dir / "unprobed";
  fs::create_directory(unprobed);
  for (const auto& file : fs::directory_iterator(plain)) {
    if (file.path().filename() != "HRMDPRB.DAT")
      fs::copy_file(file.path(), unprobed / file.path().filename());
  }
  const std::vector<double> without = screenWrites(unprobed);
  const std::vector<double> with = screenWrites(plain);
  const double most = *std::max_element(with.begin(), with.end());
  table.add({"write calls per record screen with an answer line (" + std::to_string(kScreens) +
                 " screens)",
             printed("%.0f median, %.0f most", median(with), most),
             printed("without one: %.0f median, %.0f most", median(without),
                     *std::max_element(without.begin(), without.end())),
             "1", verdict(median(with) <= 1)});

  table.print(
      printed("quillbrn --probe figures (%u processors)", std::thread::hardware_concurrency()));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
