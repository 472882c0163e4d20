// The door's figures as a sysop would ask for them, each printed beside the
// reference it is measured against in the same run and beside its target:
// - wake-ups of an idle door at the main menu, against a loop that polls in
//   20 ms slices;
// - processor time of an idle door at the main menu (one door, and each of
//   100 doors at once), against a loop that polls without waiting;
// - memory per idle door (its PSS) at 1, 50 and 200 doors, against a C++
//   program blocked in read();
// - start-up, from exec to the first byte, against a C++ "hello";
// - write calls per record screen, against the screen's bytes;
// - the time from a key to the whole next record screen in a
//   pseudo-terminal, against a pseudo-terminal's echo of as many bytes,
//   turn about;
// - the time from a key to its echo in the search entry, against the same;
// - a search by each key over 9,999 records, against reading the whole
//   data file in one read, turn about, and a search by Phone to its first
//   record screen in a pseudo-terminal, against the same key's list-all;
// - the peak memory of a door;
// - the resident size of a door after a flood of keys, against before it;
// - on a wide database of the 1996 world list (33,699 boards, read where
//   it lies in HRMD_NODELISTS_DIR, when it is there): memory per idle door
//   against the classic door on the classic database, the key to the next
//   record screen and each key's search, as above.
// Everything runs the real door and builder in pseudo-terminals; the
// database is 9,999 generated boards, as big as one can be. A ratio comes
// with the interval it is known to, and where that interval spans the
// target the verdict is "within noise".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "figures_table.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/sort_key.h"
#include "scaled_list.h"
#include "sqlite_reference.h"
#include "support/key_search.h"
#include "support/scripted_caller.h"
#include "turns.h"

namespace hrmd {
namespace {

using bench::Comparison;
using bench::median;
using bench::percentile;
using bench::Row;
using testing::CallerStart;
using testing::monotonicSeconds;
using testing::processFigures;
using testing::ScriptedCaller;

constexpr int kBoards = 9999;
constexpr double kIdleSeconds = 10;
constexpr int kManyDoors = 100;
constexpr int kLatencyKeys = 500;
constexpr int kEchoBytes = 2000;
constexpr int kWriteKeys = 100;
constexpr double kWakeTargetPerSecond = 1;
constexpr double kIdleTargetPercent = 0.02;
constexpr double kWriteTarget = 1;
constexpr double kScreenTargetTimesEcho = 3;
constexpr double kEchoTargetMicroseconds = 5000;
constexpr double kMemoryTargetMiB = 4;

constexpr char kMainMenuPrompt[] = "minutes remaining)";
constexpr char kKeyMenuPrompt[] = "Press Choice (1 to 4)";
constexpr char kRecordPrompt[] = "Another Net)";

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "door_figures: %s\n", why.c_str());
  std::exit(1);
}

// ---- The database --------------------------------------------------------

// 9,999 boards in the builder's CSV form, with names and places spread so
// every key has groups of many sizes.
std::string generatedNodeList() {
  std::mt19937 random(9999);
  const char* starts[] = {"Al", "Ba", "Ca", "Da", "Ed", "Fa", "Ga", "Ha", "Ir", "Ja", "Ke", "La",
                          "Ma", "Na", "Ol", "Pa", "Qu", "Ra", "Sa", "Ta", "Ur", "Va", "Wa", "Yo"};
  const char* ends[] = {"llas", "lton",  "le City", "mpton", "ville",
                        "rton", "sford", "wick",    "burg",  "dale"};
  const char* names[] = {"Smith", "Jones", "Ames",  "Birch", "Crane", "Dunn", "Eck",
                         "Fenn",  "Gold",  "Hale",  "Ives",  "Judd",  "Kerr", "Lamb",
                         "Moss",  "Nash",  "Oates", "Pike",  "Rudd",  "Snow"};
  const int bauds[] = {300, 1200, 2400, 9600, 14400, 28800};
  auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
  std::string csv;
  for (int i = 0; i < kBoards; ++i) {
    const std::string last = pick(names);
    csv += std::to_string(100 + i / 50) + "," + std::to_string(i % 50 + 1) + "," +
           std::to_string(900 + random() % 99) + "-555-0" + std::to_string(100 + random() % 900) +
           "," + std::to_string(pick(bauds)) + "," + pick(starts) + pick(ends) + "," +
           pick(starts) + pick(ends) + " BBS,Pat " + last + "\n";
  }
  return csv;
}

// The builder of the database: this tree's, or the one HRMD_BENCH_QUILLBRN
// names, as the builder's figures take it.
const char* builderBinary() {
  const char* other = std::getenv("HRMD_BENCH_QUILLBRN");
  return other && *other ? other : HRMD_QUILLBRN_BINARY;
}

void buildDatabase(const std::string& dir) {
  const std::string list = dir + "/boards.csv";
  std::ofstream(list) << generatedNodeList();
  const std::string command =
      std::string("'") + builderBinary() + "' -q --csv -o '" + dir + "' '" + list + "'";
  if (std::system(command.c_str()) != 0) fail("the builder failed on the generated list");
}

// ---- The table -----------------------------------------------------------

std::string microseconds(double seconds) {
  return bench::printed("%.0f us", seconds * 1e6);
}

bench::FiguresTable rows;
// VmHWM of the one idle door at its main menu: where every door starts.
long idleDoorKiB = 0;

std::string verdict(bool met) {
  return met ? "met" : "MISSED";
}

void printTable() {
  rows.print(bench::printed("Harrowmeldine door figures (%u processors; database of %d boards)",
                            std::thread::hardware_concurrency(), kBoards));
}

// ---- Doors ---------------------------------------------------------------

// The door measured: this tree's, or the one HRMD_BENCH_DOOR names (to
// measure another build of the door against the same references).
const char* doorBinary() {
  const char* other = std::getenv("HRMD_BENCH_DOOR");
  return other && *other ? other : HRMD_DOOR_BINARY;
}

CallerStart doorAt(const std::string& dir) {
  CallerStart start;
  start.argv = {doorBinary(), "-L",      "--caller",  "Bench Caller", "--bbs-name",
                "Bench BBS",  "--sysop", "Sam Sysop", "--minutes",    "600"};
  start.directory = dir;
  return start;
}

std::unique_ptr<ScriptedCaller> doorAtMainMenu(const std::string& dir) {
  auto door = std::make_unique<ScriptedCaller>(doorAt(dir));
  if (!door->started()) fail("cannot start the door in a pseudo-terminal");
  return door;
}

// ---- Idle ----------------------------------------------------------------

// What a door that polled without waiting would cost: non-blocking reads of
// an idle pseudo-terminal in a loop, for the same wall time, on one thread.
double busyPollPercent(double seconds) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  double cpu = 0;
  std::thread poller([&] {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    const double until = monotonicSeconds() + seconds;
    char byte;
    while (monotonicSeconds() < until) {
      if (read(slave, &byte, 1) == 1) break;
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    cpu = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  });
  poller.join();
  close(slave);
  close(master);
  return 100 * cpu / seconds;
}

// Wake-ups per second of a loop that waits for input in 20 ms slices, as
// the door once did, on one thread for `seconds`.
double sliceLoopWakeups(double seconds) {
  double perSecond = 0;
  std::thread loop([&] {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const double start = monotonicSeconds();
    while (monotonicSeconds() - start < seconds) poll(nullptr, 0, 20);
    getrusage(RUSAGE_THREAD, &after);
    const long switches = (after.ru_nvcsw + after.ru_nivcsw) - (before.ru_nvcsw + before.ru_nivcsw);
    perSecond = switches / (monotonicSeconds() - start);
  });
  loop.join();
  return perSecond;
}

struct IdleCost {
  double percent = 0;           // processor time, per door, of one core
  double wakeupsPerSecond = 0;  // context switches per second, per door
};

// Processor time and wake-ups of the doors over `seconds` of idling.
IdleCost idleCostPerDoor(const std::vector<std::unique_ptr<ScriptedCaller>>& doors,
                         double seconds) {
  std::vector<double> before;
  std::vector<long> switchesBefore;
  for (const auto& door : doors) {
    const testing::ProcessFigures figures = door->figures();
    before.push_back(figures.cpuSeconds);
    switchesBefore.push_back(figures.contextSwitches);
  }
  const double start = monotonicSeconds();
  while (monotonicSeconds() - start < seconds) {
    // The doors send nothing at the main menu; reading keeps it so.
    for (const auto& door : doors) door->pump(0);
    usleep(100000);
  }
  const double wall = monotonicSeconds() - start;
  double used = 0;
  double switches = 0;
  for (size_t i = 0; i < doors.size(); ++i) {
    const testing::ProcessFigures figures = doors[i]->figures();
    used += figures.cpuSeconds - before[i];
    switches += static_cast<double>(figures.contextSwitches - switchesBefore[i]);
  }
  const double count = static_cast<double>(doors.size());
  return {100 * used / wall / count, switches / wall / count};
}

std::string percent(double value) {
  return bench::printed("%.3f%% of a core", value);
}

std::string perSecond(double value) {
  return bench::printed("%.2f/s", value);
}

void idleFigures(const std::string& dir, long& peakKiB) {
  const double busy = busyPollPercent(kIdleSeconds);
  const double slices = sliceLoopWakeups(kIdleSeconds);
  const std::string reference = "busy-poll loop: " + percent(busy);
  const std::string target = "< 0.02%";
  {
    std::vector<std::unique_ptr<ScriptedCaller>> one;
    one.push_back(doorAtMainMenu(dir));
    if (!one[0]->waitFor(kMainMenuPrompt, 60)) fail("one door: no main menu");
    const IdleCost cost = idleCostPerDoor(one, kIdleSeconds);
    rows.add({"wake-ups of an idle door at the main menu (context switches)",
              perSecond(cost.wakeupsPerSecond), "20 ms poll-slice loop: " + perSecond(slices),
              "<= 1/s", verdict(cost.wakeupsPerSecond <= kWakeTargetPerSecond)});
    const double idle = cost.percent;
    rows.add({"idle processor time, 1 door at the main menu", percent(idle), reference, target,
              verdict(idle < kIdleTargetPercent)});
    idleDoorKiB = one[0]->figures().vmHwmKiB;
    peakKiB = std::max(peakKiB, idleDoorKiB);
  }
  std::vector<std::unique_ptr<ScriptedCaller>> many;
  for (int i = 0; i < kManyDoors; ++i) many.push_back(doorAtMainMenu(dir));
  for (auto& door : many) {
    if (!door->waitFor(kMainMenuPrompt, 120)) fail("100 doors: one shows no main menu");
  }
  const double idle = idleCostPerDoor(many, kIdleSeconds).percent;
  rows.add({"idle processor time, each of 100 doors at once", percent(idle), reference, target,
            verdict(idle < kIdleTargetPercent)});
  long highest = 0;
  for (auto& door : many) highest = std::max(highest, door->figures().vmHwmKiB);
  peakKiB = std::max(peakKiB, highest);
}

// ---- A key to the next record screen -------------------------------------

// The kernel's echo of some bytes in a pseudo-terminal: written to the
// master in one write, echoed by the line discipline, read back whole.
class PtyEcho {
 public:
  PtyEcho() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) fail("openpty");
    termios mode{};
    tcgetattr(slave_, &mode);
    mode.c_lflag &= ~ICANON;  // echoed at once, and nothing waits for a line
    mode.c_lflag |= ECHO;
    tcsetattr(slave_, TCSANOW, &mode);
  }
  ~PtyEcho() {
    close(slave_);
    close(master_);
  }
  PtyEcho(const PtyEcho&) = delete;
  PtyEcho& operator=(const PtyEcho&) = delete;

  // Seconds for one echo of `size` bytes.
  double once(size_t size) {
    const std::string bytes(size, 'n');
    std::vector<char> echoed(size + 16);
    const double start = monotonicSeconds();
    if (write(master_, bytes.data(), size) != static_cast<ssize_t>(size)) fail("pty echo write");
    for (size_t got = 0; got < size;) {
      pollfd p{master_, POLLIN, 0};
      const ssize_t n = poll(&p, 1, 1000) == 1 ? read(master_, echoed.data(), echoed.size()) : -1;
      if (n < 1) fail("no pty echo");
      got += static_cast<size_t>(n);
    }
    const double seconds = monotonicSeconds() - start;
    tcflush(slave_, TCIFLUSH);  // the slave's copy of the bytes, unread
    return seconds;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

std::vector<double> ptyEchoTimes(size_t size = 1) {
  PtyEcho echo;
  std::vector<double> times;
  for (int i = 0; i < kEchoBytes; ++i) times.push_back(echo.once(size));
  return times;
}

// The same round trip through a process: a child reads the byte from the
// terminal in raw mode and writes it back, as the least any door does.
std::vector<double> processEchoTimes() {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) fail("forkpty");
  if (child == 0) {
    termios mode{};
    tcgetattr(0, &mode);
    cfmakeraw(&mode);
    tcsetattr(0, TCSANOW, &mode);
    char byte;
    while (read(0, &byte, 1) == 1) {
      if (write(1, &byte, 1) != 1) break;
    }
    _exit(0);
  }
  // Wait until the child has its terminal raw: its first echo comes back.
  std::vector<double> times;
  char byte = 'n';
  char echoed[16];
  usleep(200000);
  for (int i = 0; i < kEchoBytes + 20; ++i) {
    const double start = monotonicSeconds();
    if (write(master, &byte, 1) != 1) fail("process echo write");
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1 || read(master, echoed, sizeof echoed) < 1) fail("no echo");
    if (i >= 20) times.push_back(monotonicSeconds() - start);
  }
  close(master);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return times;
}

// The references for the figures from a key to what the caller sees: the
// pseudo-terminal's own echo, and the echo through a process.
struct EchoReferences {
  std::string pty;
  std::string process;
};

EchoReferences echoReferences() {
  const std::vector<double> echo = ptyEchoTimes();
  const std::vector<double> relayed = processEchoTimes();
  return {"pty echo of 1 byte: " + microseconds(median(echo)) + " median, " +
              microseconds(percentile(echo, 0.99)) + " p99",
          "echo through a process: " + microseconds(median(relayed)) + " median, " +
              microseconds(percentile(relayed, 0.99)) + " p99"};
}

// `on` follows each figure's name: where it was measured, when not on the
// classic database.
void screenFigures(const std::string& dir, const EchoReferences& references, long& peakKiB,
                   const std::string& on = "") {
  auto door = doorAtMainMenu(dir);
  if (!door->waitFor(kMainMenuPrompt, 60)) fail("latency door: no main menu");
  door->send("A");
  if (!door->waitFor(kKeyMenuPrompt)) fail("latency door: no key menu");
  door->send("1");
  if (!door->waitFor(kRecordPrompt)) fail("latency door: no record screen");
  // A few keys first, so the first measured key finds nothing cold; they
  // also give the size of a screen for its echo.
  std::vector<double> sizes;
  for (int i = 0; i < 20; ++i) {
    const size_t before = door->bytesRead();
    door->send("N");
    if (!door->waitFor(kRecordPrompt)) fail("latency door: no next record");
    sizes.push_back(static_cast<double>(door->bytesRead() - before));
  }
  const size_t screenBytes = static_cast<size_t>(median(sizes));
  // Each key, then the pseudo-terminal's echo of a screen's bytes: turn
  // about, so both see the same machine.
  PtyEcho echo;
  std::vector<double> times;
  std::vector<double> echoes;
  std::vector<double> ratios;
  for (int i = 0; i < kLatencyKeys; ++i) {
    const double start = monotonicSeconds();
    door->send(i % 4 == 3 ? "P" : "N");
    if (!door->waitFor(kRecordPrompt)) fail("latency door: no record screen after a key");
    times.push_back(monotonicSeconds() - start);
    echoes.push_back(echo.once(screenBytes));
    ratios.push_back(times.back() / echoes.back());
  }
  // The write calls of each record screen, counted apart from the timing:
  // /proc's count before the key and once the whole screen has come.
  std::vector<double> writes;
  for (int i = 0; i < kWriteKeys; ++i) {
    const long before = door->figures().writeCalls;
    door->send(i % 4 == 3 ? "P" : "N");
    if (!door->waitFor(kRecordPrompt)) fail("write door: no record screen after a key");
    writes.push_back(static_cast<double>(door->figures().writeCalls - before));
  }
  const std::string writeFigure = bench::printed("%.0f median, %.0f most", median(writes),
                                                 *std::max_element(writes.begin(), writes.end()));
  rows.add({"write calls per record screen (" + std::to_string(kWriteKeys) + " screens)" + on,
            writeFigure, "a screen of " + std::to_string(screenBytes) + " bytes, median", "1",
            verdict(median(writes) <= kWriteTarget)});
  const double mid = median(times);
  const double p99 = percentile(times, 0.99);
  const Comparison c = bench::fromRatios(ratios);
  const std::string echoReference = "pty echo of " + std::to_string(screenBytes) +
                                    " bytes: " + microseconds(median(echoes)) + " median, " +
                                    microseconds(percentile(echoes, 0.99)) + " p99";
  rows.add({"key to the whole next record screen, median (" + std::to_string(kLatencyKeys) +
                " keys, " + std::to_string(screenBytes) + " bytes median)" + on,
            microseconds(mid) + ", " + bench::ratioText(c) + " the echo", echoReference,
            "< 3x the echo", bench::verdictAtMost(c, kScreenTargetTimesEcho)});
  rows.add({"key to the whole next record screen, 99th percentile" + on, microseconds(p99),
            references.process, "none", ""});
  peakKiB = std::max(peakKiB, door->figures().vmHwmKiB);

  // A search by each key through the door, for the peak memory: the
  // biggest selections the database has.
  const char* searches[][2] = {{"A", "1"}, {"B", "00"}, {"C", "9"}, {"D", " 96"},
                               {"E", "d"}, {"F", "s"},  {"G", "s"}};
  for (const auto& search : searches) {
    door->send("M");
    if (!door->waitFor(kMainMenuPrompt)) fail("latency door: no main menu again");
    door->send(search[0]);
    if (!door->waitFor(kKeyMenuPrompt)) fail("latency door: no key menu again");
    door->send("2");
    if (!door->waitFor("-)")) fail("latency door: no search entry");
    door->send(std::string(search[1]) + "\r");
    if (!door->waitFor("Another ")) fail("latency door: no search result");
  }
  peakKiB = std::max(peakKiB, door->figures().vmHwmKiB);
}

// ---- A key to its echo in the search entry -------------------------------

// Each key typed into the CITY search entry, timed to its echo (as plain
// text, so a colour change before it does not count as the echo), then
// taken off again with a delete, so the entry never reaches its longest.
void entryEchoFigures(const std::string& dir, const EchoReferences& references, long& peakKiB) {
  auto door = doorAtMainMenu(dir);
  if (!door->waitFor(kMainMenuPrompt, 60)) fail("echo door: no main menu");
  door->send("E");
  if (!door->waitFor(kKeyMenuPrompt)) fail("echo door: no key menu");
  door->send("2");
  if (!door->waitFor("-)")) fail("echo door: no search entry");
  auto typeAndDelete = [&](int i) {
    const std::string key(1, static_cast<char>('a' + i % 26));
    const double start = monotonicSeconds();
    door->send(key);
    if (!door->waitFor(key)) fail("echo door: a key was not echoed");
    const double echoed = monotonicSeconds() - start;
    door->send("\x7f");
    if (!door->waitFor("\b \b")) fail("echo door: a delete was not echoed");
    return echoed;
  };
  // A few keys first, so the first measured key finds nothing cold.
  for (int i = 0; i < 20; ++i) typeAndDelete(i);
  std::vector<double> times;
  for (int i = 0; i < kLatencyKeys; ++i) times.push_back(typeAndDelete(i));
  const double mid = median(times);
  const double p99 = percentile(times, 0.99);
  rows.add(
      {"key to its echo in the search entry, median (" + std::to_string(kLatencyKeys) + " keys)",
       microseconds(mid), references.pty, "< 5 ms", verdict(mid * 1e6 < kEchoTargetMicroseconds)});
  rows.add({"key to its echo in the search entry, 99th percentile", microseconds(p99),
            references.process, "< 5 ms", verdict(p99 * 1e6 < kEchoTargetMicroseconds)});
  peakKiB = std::max(peakKiB, door->figures().vmHwmKiB);
}

// ---- Searches ------------------------------------------------------------

constexpr double kSearchTargetRatio = 4;
constexpr double kPtySearchTargetRatio = 2;
constexpr int kPtySearches = 60;

// One turn of an in-process figure: `what` called again and again for
// about two milliseconds (at least five times), its median call in seconds.
double turnOf(const std::function<void()>& what) {
  std::vector<double> times;
  const double until = monotonicSeconds() + 0.002;
  for (int i = 0; i < 5 || (monotonicSeconds() < until && i < 2000); ++i) {
    const double start = monotonicSeconds();
    what();
    times.push_back(monotonicSeconds() - start);
  }
  return median(times);
}

// Each key's search through the door's own functions (the text as
// compared, the group lookup, the run's positions, the scan), beside one
// read of the whole data file.
struct Search {
  SortKey key;
  const char* typed;
};
const Search kClassicSearches[] = {{SortKey::kNet, "12"},      {SortKey::kNode, "00"},
                                   {SortKey::kPhone, "950-5"}, {SortKey::kBaud, " 96"},
                                   {SortKey::kCity, "da"},     {SortKey::kBbs, "SA"},
                                   {SortKey::kSysop, "smi"}};

// `layout` is the database's in `dir`; `on` follows each figure's name.
void searchFigures(const std::string& dir, const Layout& layout,
                   const std::vector<Search>& searches = {std::begin(kClassicSearches),
                                                          std::end(kClassicSearches)},
                   const std::string& on = "") {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  SystemDatabaseFiles files;
  NodeDatabase db(files);
  db.openNodeDatabase(layout);
  IndexBuffer buffer(layout, db.recordCount());

  const std::string data = dir + "/" + std::string(layout.dataFileName);
  std::vector<char> bytes(std::filesystem::file_size(data));
  const auto wholeRead = [&] {
    std::FILE* file = std::fopen(data.c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      fail("cannot read the data file in one read");
    }
    std::fclose(file);
  };

  for (const Search& search : searches) {
    size_t matches = 0;
    // Turn about with the read, round after round, until the interval of
    // the ratio clears the target or three seconds have passed.
    const Comparison c = bench::inTurns(
        [&] {
          return turnOf(
              [&] { matches = testing::doorSearch(db, search.key, search.typed, buffer).size(); });
        },
        [&] { return turnOf(wholeRead); }, kSearchTargetRatio, {20, 1000, 3});
    rows.add({"search by " + std::string(sortKeyInfo(search.key).displayName) + " for '" +
                  search.typed + "' (" + std::to_string(matches) + " matches)" + on,
              microseconds(c.measured) + ", " + bench::ratioText(c),
              std::string(layout.dataFileName) + " in one read: " + microseconds(c.reference),
              "< " + std::to_string(static_cast<int>(kSearchTargetRatio)) + "x one read",
              bench::verdictAtMost(c, kSearchTargetRatio)});
  }
  std::filesystem::current_path(back);
}

// From the key that starts it to the whole first record screen, in a
// pseudo-terminal: a search by Phone (Enter on the typed text), beside the
// same key's list-all (choice 1), turn about in one door.
void ptySearchFigures(const std::string& dir) {
  const char typed[] = "950-5";
  const std::string prompt = "Another Phone Number)";
  auto door = doorAtMainMenu(dir);
  if (!door->waitFor(kMainMenuPrompt, 60)) fail("search door: no main menu");
  door->send("C");
  if (!door->waitFor(kKeyMenuPrompt)) fail("search door: no Phone menu");
  auto timed = [&](const std::string& key) {
    const double start = monotonicSeconds();
    door->send(key);
    if (!door->waitFor(prompt)) fail("search door: no record screen");
    return monotonicSeconds() - start;
  };
  std::vector<double> searches;
  std::vector<double> listings;
  std::vector<double> ratios;
  // The first turns warm the files up and are not counted.
  for (int i = 0; i < kPtySearches + 5; ++i) {
    door->send("2");
    if (!door->waitFor("-)")) fail("search door: no search entry");
    door->send(typed);
    if (!door->waitFor(typed)) fail("search door: the entry was not echoed");
    const double search = timed("\r");
    // A returns to the search entry; Enter on it to the key menu.
    door->send("A");
    if (!door->waitFor("-)")) fail("search door: no search entry after the browse");
    door->send("\r");
    if (!door->waitFor(kKeyMenuPrompt)) fail("search door: no Phone menu after the search");
    const double listing = timed("1");
    door->send("A");
    if (!door->waitFor(kKeyMenuPrompt)) fail("search door: no Phone menu after list-all");
    if (i < 5) continue;
    searches.push_back(search);
    listings.push_back(listing);
    ratios.push_back(search / listing);
  }
  const Comparison c = bench::fromRatios(ratios);
  rows.add({"search by Phone for '" + std::string(typed) +
                "' to its first record screen, median (" + std::to_string(kPtySearches) +
                " searches)",
            microseconds(median(searches)) + ", " + bench::ratioText(c),
            "list-all by Phone to its first record screen: " + microseconds(median(listings)),
            "at most " + std::to_string(static_cast<int>(kPtySearchTargetRatio)) + "x list-all",
            bench::verdictAtMost(c, kPtySearchTargetRatio)});
}

// ---- Memory per idle door ------------------------------------------------

constexpr int kPssDoorCounts[] = {1, 50, 200};

// A process's proportional set size in kB: its private pages and its share
// of every page it maps with others (libc's and the C++ library's among
// them), so many doors at once are not charged the shared pages each.
long pssKiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  }
  fail("no Pss in /proc/" + std::to_string(pid) + "/smaps_rollup");
}

// The mean PSS of `count` copies of a program, all started and waiting at
// `prompt` before any is measured.
double meanPssKiB(const CallerStart& start, int count, const char* prompt) {
  std::vector<std::unique_ptr<ScriptedCaller>> callers;
  for (int i = 0; i < count; ++i) {
    callers.push_back(std::make_unique<ScriptedCaller>(start));
    if (!callers.back()->started()) fail("cannot start a program in a pseudo-terminal");
  }
  for (auto& caller : callers) {
    if (!caller->waitFor(prompt, 120)) fail(std::string("a program shows no '") + prompt + "'");
  }
  double total = 0;
  for (auto& caller : callers) total += static_cast<double>(pssKiB(caller->pid()));
  return total / count;
}

// Doors idle at the main menu, then as many copies of the least program
// that idles, each group alone.
void memoryFigures(const std::string& dir) {
  CallerStart reader;
  reader.argv = {HRMD_READ_BINARY};
  for (int count : kPssDoorCounts) {
    const double door = meanPssKiB(doorAt(dir), count, kMainMenuPrompt);
    const double least = meanPssKiB(reader, count, "ready");
    rows.add({"memory per idle door at the main menu (PSS), " + std::to_string(count) +
                  (count == 1 ? " door" : " doors at once"),
              bench::printed("%.0f kB (%.0f kB more)", door, door - least),
              bench::printed("a C++ program blocked in read(): %.0f kB", least), "none", ""});
  }
}

// ---- Start-up ------------------------------------------------------------

constexpr int kStartRounds = 30;

// Seconds from starting the program in a pseudo-terminal to the first byte
// it writes there.
double secondsToFirstByte(const CallerStart& start) {
  const double begun = monotonicSeconds();
  ScriptedCaller caller(start);
  if (!caller.started()) fail("cannot start a program in a pseudo-terminal");
  while (caller.bytesRead() == 0) {
    if (!caller.pump(10) || monotonicSeconds() - begun > 10) fail("a program wrote nothing");
  }
  return monotonicSeconds() - begun;
}

// The door from exec to its first byte, turn about with a C++ "hello".
void startUpFigure(const std::string& dir) {
  CallerStart hello;
  hello.argv = {HRMD_HELLO_BINARY};
  const Comparison c = bench::inTurns([&] { return secondsToFirstByte(doorAt(dir)); },
                                      [&] { return secondsToFirstByte(hello); }, 0,
                                      {kStartRounds, kStartRounds, 60});
  rows.add({"start-up: exec to the first byte, median",
            microseconds(c.measured) + ", " + bench::ratioText(c),
            "a C++ \"hello\": " + microseconds(c.reference), "none", ""});
}

// ---- A flood of keys ------------------------------------------------------

// The resident size of a door after a caller sent 10 MB of N from the title
// on (its pause reads all the while) and read everything it sent, against
// the same door before the flood.
void keyFloodFigure(const std::string& dir) {
  constexpr size_t kFloodBytes = 10 * 1024 * 1024;
  constexpr double kFloodTargetMiB = 20;
  constexpr double kFloodSeconds = 120;
  ScriptedCaller door(doorAt(dir));
  if (!door.started() || !door.waitFor("Harrowmeldine Door", 60)) fail("flood door: no title");
  const long beforeKiB = door.figures().vmRssKiB;
  const std::string chunk(65536, 'N');
  size_t sent = 0;
  const double limit = monotonicSeconds() + kFloodSeconds;
  while (sent < kFloodBytes && monotonicSeconds() < limit) {
    pollfd p{door.masterFd(), POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) < 0) fail("flood door: poll");
    if ((p.revents & POLLIN) && !door.pump(0)) fail("flood door: it ended");
    if (p.revents & POLLOUT) {
      const ssize_t n =
          write(door.masterFd(), chunk.data(), std::min(chunk.size(), kFloodBytes - sent));
      if (n > 0) sent += static_cast<size_t>(n);
    }
  }
  // The main menu ignores N: it comes up once the pause is over.
  if (!door.waitFor(kMainMenuPrompt, 120)) fail("flood door: no main menu");
  const double afterMiB = door.figures().vmRssKiB / 1024.0;
  rows.add({"resident size after 10 MB of keys from the title on (VmRSS)",
            bench::printed("%.2f MiB", afterMiB),
            bench::printed("the same door before it: %.2f MiB%s", beforeKiB / 1024.0,
                           sent < kFloodBytes ? " (flood not all taken)" : ""),
            bench::printed("< %.0f MiB", kFloodTargetMiB), verdict(afterMiB < kFloodTargetMiB)});
}

}  // namespace
// ---- The wide database --------------------------------------------------

// The real lists' folder: the environment's HRMD_NODELISTS_DIR, else the
// one compiled in.
std::filesystem::path nodeListsDirectory() {
  const char* set = std::getenv("HRMD_NODELISTS_DIR");
  return set != nullptr && *set != '\0' ? std::filesystem::path(set)
                                        : std::filesystem::path(HRMD_NODELISTS_DIR);
}

constexpr double kWideMemoryTarget = 0.10;

// The 1996 world list built wide, read where it lies: the memory of an
// idle door on it against the classic door on the classic database, and
// the figures of a record screen and of the searches on it.
void wideFigures(const std::string& classicDir, const EchoReferences& references) {
  const std::filesystem::path list = nodeListsDirectory() / "fidonet-1996.362";
  if (!std::filesystem::exists(list)) {
    rows.add({"the wide database of the 1996 world list", "not measured",
              "no " + list.string() + " (set HRMD_NODELISTS_DIR)", "", ""});
    return;
  }
  const std::string dir = classicDir + "/wide";
  std::filesystem::create_directories(dir);
  const std::string command =
      std::string("'") + builderBinary() + "' -q --wide -o '" + dir + "' '" + list.string() + "'";
  if (std::system(command.c_str()) != 0) fail("the builder failed on the 1996 list, --wide");
  const std::string on = " [wide, 1996 world list]";
  for (int count : {1, 50}) {
    // Turn about, a few rounds for one door: its share of the libraries'
    // pages moves with whatever else the machine runs.
    std::vector<double> classics;
    std::vector<double> wides;
    for (int round = 0; round < (count == 1 ? 7 : 1); ++round) {
      classics.push_back(meanPssKiB(doorAt(classicDir), count, kMainMenuPrompt));
      wides.push_back(meanPssKiB(doorAt(dir), count, kMainMenuPrompt));
    }
    const double classic = median(classics);
    const double wide = median(wides);
    const double change = wide / classic - 1;
    rows.add({"memory per idle door at the main menu (PSS), " + std::to_string(count) +
                  (count == 1 ? " door" : " doors at once") + on,
              bench::printed("%.0f kB (%+.1f%%)", wide, 100 * change),
              bench::printed("the classic door on %d classic boards: %.0f kB", kBoards, classic),
              "within 10%", verdict(change <= kWideMemoryTarget)});
  }
  // The wide doors' peak apart from the classic doors' figure: a call holds
  // what its database needs, 4 bytes a board for each of its lists.
  long peakKiB = 0;
  screenFigures(dir, references, peakKiB, on);
  rows.add({"peak memory of a door" + on, bench::printed("%.2f MiB", peakKiB / 1024.0),
            bench::printed("a classic door idle at its main menu: %.2f MiB", idleDoorKiB / 1024.0),
            "none", ""});
  const std::vector<Search> searches = {{SortKey::kNet, "124"},     {SortKey::kNode, "1"},
                                        {SortKey::kPhone, "7-095"}, {SortKey::kBaud, " 96"},
                                        {SortKey::kCity, "da"},     {SortKey::kBbs, "SA"},
                                        {SortKey::kSysop, "smi"}};
  searchFigures(dir, kWideLayout, searches, on);
}

// ---- The searches at scale ------------------------------------------------

// The searches of the wide figures, by key.
const Search kWideSearches[] = {{SortKey::kNet, "124"},     {SortKey::kNode, "1"},
                                {SortKey::kPhone, "7-095"}, {SortKey::kBaud, " 96"},
                                {SortKey::kCity, "da"},     {SortKey::kBbs, "SA"},
                                {SortKey::kSysop, "smi"}};
constexpr double kSqliteTarget = 1.0;
constexpr double kBytesTarget = 2.0;
constexpr double kScreenScaleTarget = 3.0;
constexpr double kListAllMemoryMiB = 16;
constexpr int kScaleTimes = 30;
constexpr int kMostBoards = 999999;

// What this process has read so far: its read calls and their bytes, as
// /proc/self/io counts them (positioned reads included).
struct ReadCounts {
  long calls = 0;
  long bytes = 0;
};
ReadCounts readCounts() {
  std::ifstream io("/proc/self/io");
  ReadCounts counts;
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") counts.bytes = value;
    if (name == "syscr:") counts.calls = value;
  }
  return counts;
}

// The reads and bytes of one call of `what`, less those of reading the
// counts themselves.
ReadCounts readsOf(const std::function<void()>& what) {
  const ReadCounts idle0 = readCounts();
  const ReadCounts idle1 = readCounts();
  const ReadCounts before = readCounts();
  what();
  const ReadCounts after = readCounts();
  return {after.calls - before.calls - (idle1.calls - idle0.calls),
          after.bytes - before.bytes - (idle1.bytes - idle0.bytes)};
}

struct ScaledSearch {
  double microseconds = 0;
  size_t matches = 0;
  ReadCounts reads;
};

// Each key's search on the wide database in `dir` through the door's own
// code, turn about with SQLite's answer to the same question in the same
// process; the two selections are the same or the figures end.
std::vector<ScaledSearch> sqliteFigures(const std::string& dir, const std::string& on) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  SystemDatabaseFiles files;
  NodeDatabase db(files);
  db.openNodeDatabase(kWideLayout);
  IndexBuffer buffer(kWideLayout, db.recordCount());
  bench::SqliteReference sqlite(std::string(kWideLayout.dataFileName), kWideLayout);
  std::vector<ScaledSearch> figures;
  for (const Search& search : kWideSearches) {
    const std::string text = kWideLayout.searchTextFor(search.key, search.typed);
    std::vector<int> door = testing::doorSearch(db, search.key, search.typed, buffer);
    std::vector<int> reference;
    sqlite.search(search.key, text, reference);
    const std::string name = "search by " + std::string(sortKeyInfo(search.key).displayName) +
                             " for '" + search.typed + "' (" + std::to_string(door.size()) +
                             " matches)" + on;
    if (door != reference) fail(name + ": the door and SQLite select differently");
    ScaledSearch figure;
    figure.matches = door.size();
    figure.reads =
        readsOf([&] { door = testing::doorSearch(db, search.key, search.typed, buffer); });
    const Comparison c = bench::inTurns(
        [&] {
          return turnOf([&] { door = testing::doorSearch(db, search.key, search.typed, buffer); });
        },
        [&] { return turnOf([&] { sqlite.search(search.key, text, reference); }); }, kSqliteTarget,
        {20, 1000, 4});
    figure.microseconds = c.measured * 1e6;
    rows.add({name,
              microseconds(c.measured) + ", " + bench::ratioText(c) + "; " +
                  std::to_string(figure.reads.calls) + " reads, " +
                  std::to_string(figure.reads.bytes) + " bytes",
              "SQLite in process, an index on the key: " + microseconds(c.reference), "<= 1.0x",
              bench::verdictAtMost(c, kSqliteTarget)});
    figures.push_back(figure);
  }
  std::filesystem::current_path(back);
  return figures;
}

// From Enter on a typed text to the whole first record screen, in two
// doors turn about: one on the 30-times database, one on the 1996 one.
void scaledScreenFigures(const std::string& small, const std::string& large) {
  constexpr int kRounds = 30;
  const struct {
    const char* menu;
    const char* typed;
    const char* name;
  } searches[] = {{"E", "da", "City"}, {"F", "SA", "BBS Name"}, {"G", "smi", "Sysops' Last Name"}};
  auto one = doorAtMainMenu(small);
  auto thirty = doorAtMainMenu(large);
  for (auto* door : {one.get(), thirty.get()}) {
    if (!door->waitFor(kMainMenuPrompt, 60)) fail("scaled search door: no main menu");
  }
  for (const auto& search : searches) {
    std::vector<double> ratios;
    std::vector<double> small1;
    std::vector<double> large30;
    for (auto* door : {one.get(), thirty.get()}) {
      door->send(search.menu);
      if (!door->waitFor(kKeyMenuPrompt)) fail("scaled search door: no key menu");
    }
    const std::string prompt = "Another " + std::string(search.name) + ")";
    auto timed = [&](ScriptedCaller& door) {
      door.send("2");
      if (!door.waitFor("-)")) fail("scaled search door: no search entry");
      door.send(search.typed);
      if (!door.waitFor(search.typed)) fail("scaled search door: no echo");
      const double start = monotonicSeconds();
      door.send("\r");
      if (!door.waitFor(prompt)) fail("scaled search door: no record screen");
      const double seconds = monotonicSeconds() - start;
      door.send("A");
      if (!door.waitFor("-)")) fail("scaled search door: no entry after the browse");
      door.send("\r");
      if (!door.waitFor(kKeyMenuPrompt)) fail("scaled search door: no key menu after it");
      return seconds;
    };
    for (int round = 0; round < kRounds + 3; ++round) {
      const double a = timed(*one);
      const double b = timed(*thirty);
      if (round < 3) continue;
      small1.push_back(a);
      large30.push_back(b);
      ratios.push_back(b / a);
    }
    const Comparison c = bench::fromRatios(ratios);
    rows.add({"search by " + std::string(search.name) + " for '" + search.typed +
                  "' to its first record screen, median (" + std::to_string(kRounds) +
                  " searches) [wide, 30x]",
              microseconds(median(large30)) + ", " + bench::ratioText(c),
              "the same on the 1996 world list: " + microseconds(median(small1)), "<= 3x",
              bench::verdictAtMost(c, kScreenScaleTarget)});
    for (auto* door : {one.get(), thirty.get()}) {
      door->send("4");
      if (!door->waitFor(kMainMenuPrompt)) fail("scaled search door: no main menu again");
    }
  }
}

// The peak memory of a door on the 30-times database once it has listed
// all by every key.
void scaledListAllFigure(const std::string& large) {
  auto door = doorAtMainMenu(large);
  if (!door->waitFor(kMainMenuPrompt, 60)) fail("list-all door: no main menu");
  for (int k = 1; k <= kKeyCount; ++k) {
    door->send(std::string(1, static_cast<char>('A' + k - 1)));
    if (!door->waitFor(kKeyMenuPrompt)) fail("list-all door: no key menu");
    door->send("1");
    if (!door->waitFor("Another " + std::string(kKeyNames[k]) + ")", 60)) {
      fail("list-all door: no record screen");
    }
    door->send("M");
    if (!door->waitFor(kMainMenuPrompt)) fail("list-all door: no main menu again");
  }
  const double peak = door->figures().vmHwmKiB / 1024.0;
  rows.add({"peak memory of a door after a list-all by every key (VmHWM) [wide, 30x]",
            bench::printed("%.2f MiB", peak), "before this change: 16 MiB", "no more",
            verdict(peak <= kListAllMemoryMiB)});
}

// The 1996 world list thirty times over (999,999 boards), built wide: each
// key's search against SQLite there and on the 1996 list itself, the
// bytes a City search reads against its matches', its first record screen
// against the same on the 1996 list, and a door's memory after list-all.
void scaleFigures(const std::string& classicDir) {
  const std::filesystem::path list = nodeListsDirectory() / "fidonet-1996.362";
  const std::string small = classicDir + "/wide";
  if (!std::filesystem::exists(list) || !std::filesystem::exists(small)) return;
  const std::string large = classicDir + "/wide30";
  std::filesystem::create_directories(large);
  {
    std::ifstream in(list, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(large + "/NODELIST.362", std::ios::binary)
        << bench::scaledNodeList(text, kScaleTimes, kMostBoards);
  }
  const std::string command = std::string("'") + builderBinary() + "' -q --wide -o '" + large +
                              "' '" + large + "/NODELIST.362'";
  if (std::system(command.c_str()) != 0) fail("the builder failed on the 30-times list, --wide");
  std::filesystem::remove(large + "/NODELIST.362");
  sqliteFigures(small, " [wide, 1996 world list]");
  const std::vector<ScaledSearch> at30 = sqliteFigures(large, " [wide, 30x]");
  const ScaledSearch& city = at30[keyNumber(SortKey::kCity) - 1];
  const double matchBytes = static_cast<double>(city.matches) * kWideLayout.recordLength;
  const double ratio = static_cast<double>(city.reads.bytes) / matchBytes;
  rows.add(
      {"bytes read by a search by City for 'da' [wide, 30x]",
       bench::printed("%ld bytes in %ld reads, %.2fx", city.reads.bytes, city.reads.calls, ratio),
       bench::printed("its %zu matches x %d bytes: %.0f bytes", city.matches,
                      kWideLayout.recordLength, matchBytes),
       "<= 2x", verdict(ratio <= kBytesTarget)});
  scaledScreenFigures(small, large);
  scaledListAllFigure(large);
}

}  // namespace hrmd

int main() {
  using namespace hrmd;
  signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/hrmd-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
  const std::string dir = pattern;
  std::printf(
      "Building a database of %d boards and running the door in pseudo-terminals "
      "(about a minute)...\n",
      kBoards);
  std::fflush(stdout);
  buildDatabase(dir);

  long peakKiB = 0;
  idleFigures(dir, peakKiB);
  memoryFigures(dir);
  startUpFigure(dir);
  const EchoReferences references = echoReferences();
  screenFigures(dir, references, peakKiB);
  entryEchoFigures(dir, references, peakKiB);
  searchFigures(dir, kClassicLayout);
  ptySearchFigures(dir);
  rows.add({"peak memory of a door (highest VmHWM of all the doors above)",
            bench::printed("%.2f MiB", peakKiB / 1024.0),
            bench::printed("a door idle at its main menu: %.2f MiB", idleDoorKiB / 1024.0),
            "< 4 MiB", verdict(peakKiB / 1024.0 < kMemoryTargetMiB)});
  keyFloodFigure(dir);
  wideFigures(dir, references);
  scaleFigures(dir);
  printTable();
  std::filesystem::remove_all(dir);
  return 0;
}
