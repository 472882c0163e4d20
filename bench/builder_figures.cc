// The builder's figures, each beside its reference measured in the same
// run, turn about, with the interval each is known to:
// - quillbrn --zone 1 on a generated list of a large network's shape
//   (about 35,000 lines), against an awk field split of the same file;
// - the same list from a ZIP, against unzip -p of the ZIP;
// - the next week's list made from a weekly difference file and built,
//   against building that list directly;
// - this build of quillbrn (-O3) against the same sources at -O2;
// - the peak memory of the build, against the list's size;
// - a wide build (--wide) of the same list, and of the whole of it, against
//   the same awk split, no worse than the classic build's ratio; of a
//   zone 1 list both layouts hold whole, built both ways (the same boards,
//   the layout alone differing); and of the 1996 world list when the real
//   lists are there (HRMD_NODELISTS_DIR), read where they lie;
// - on that list thirty times over (999,999 boards), the peak memory of a
//   wide build and its processor time per board, against the 1996 list's.
// A build against awk, and awk, are timed by the processor time of their
// process (user and system): a build's wall time also holds its waits for
// the disk, which are not its work. The other rows count wall time.
// The lists are written by the bench (tests/quillbrn/shaped_node_list.h);
// nothing real is copied.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "figures_table.h"
#include "program_runs.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/shaped_node_list.h"
#include "scaled_list.h"
#include "turns.h"

namespace hrmd::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kBuildTargetTimesAwk = 3;
constexpr double kZipTargetTimesUnzip = 3;
constexpr double kDiffTargetTimesDirect = 1.2;
constexpr double kO3TargetTimesO2 = 1;
constexpr double kMemoryTargetTimesList = 3;
constexpr int kMemoryRuns = 5;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "builder_figures: %s\n", why.c_str());
  std::exit(1);
}

// The builder measured: this tree's, or the one HRMD_BENCH_QUILLBRN names
// (to measure another build against the same references).
std::string builder() {
  const char* other = std::getenv("HRMD_BENCH_QUILLBRN");
  return other && *other ? other : HRMD_QUILLBRN_BINARY;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path.string());
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a process figure counts: the seconds from start to end, or the
// processor time of the process alone (user and system). A build's wall
// time also holds its waits for the disk to take the files, which grow
// with their size and are not its work.
enum class Clock { kWall, kProcessor };

double secondsOf(const ProgramRun& run, Clock clock) {
  const RunTimes times = measuredRun(run);
  return clock == Clock::kWall ? times.wall : times.processor;
}

// One process figure: `measured` and `reference` run turn about, each
// timed by `clock`. `before` runs ahead of each measured turn, untimed.
Comparison processesInTurns(
    const ProgramRun& measured, const ProgramRun& reference, double target, Clock clock,
    const std::function<void()>& before = [] {}) {
  before();
  timedRun(reference);  // the first of each warms the page cache
  timedRun(measured);
  return inTurns(
      [&] {
        before();
        return secondsOf(measured, clock);
      },
      [&] { return secondsOf(reference, clock); }, target, {15, 60, 8});
}

std::string times(double value) {
  return printed("%.2fx", value);
}

std::string mebibytes(long kib) {
  return printed("%.1f MiB", kib / 1024.0);
}

void timeRow(FiguresTable& table, const std::string& figure, const std::string& referenceName,
             const Comparison& c, double target) {
  table.add({figure, durationText(c.measured) + ", " + ratioText(c),
             referenceName + ": " + durationText(c.reference), "<= " + times(target),
             verdictAtMost(c, target)});
}

// The count of the records a build of `input` into `out` writes, from
// its summary ("quillbrn: 8785 records written to ...").
std::string boardsBuilt(const std::string& quillbrn, const fs::path& out, const fs::path& input,
                        const char* layout = "--classic") {
  ProgramRun run{{quillbrn, layout, "-o", out.string(), input.string()}};
  run.output = (out / "summary").string();
  timedRun(run);
  const std::string said = readText(run.output);
  const size_t written = said.find(" records written");
  if (written == std::string::npos) fail("no record count in " + run.output + ": " + said);
  const size_t start = said.rfind(' ', written - 1) + 1;
  const std::string count = said.substr(start, written - start);
  fs::remove(run.output);
  return count;
}

// The generated list's zone 1 without what a classic record cannot hold
// (the nets and nodes above 999): a list both layouts keep whole, board for
// board, so the two builds of it differ by their layout alone.
std::string classicShapedList(const std::string& list) {
  constexpr std::string_view kEnd = "\r\n";
  std::string_view rest(list);
  const std::string_view title = rest.substr(0, rest.find(" : "));
  rest.remove_prefix(rest.find(kEnd) + kEnd.size());
  std::string body;
  bool inZoneOne = false;
  bool netTooBig = false;
  while (!rest.empty() && rest.front() != '\x1a') {
    const std::string_view line = rest.substr(0, rest.find(kEnd));
    rest.remove_prefix(std::min(rest.size(), line.size() + kEnd.size()));
    const std::string_view keyword = line.substr(0, line.find(','));
    const size_t numberAt = keyword.size() + 1;
    const int number = line.size() > numberAt ? std::atoi(line.data() + numberAt) : 0;
    if (keyword == "Zone") inZoneOne = number == 1;
    if (keyword == "Zone" || keyword == "Region" || keyword == "Host") netTooBig = number > 999;
    if (line.starts_with(";") ? !inZoneOne : !inZoneOne || netTooBig || number > 999) continue;
    body.append(line).append(kEnd);
  }
  return hrmd::testing::checkedNodeList(title, body);
}

// The real lists' folder: the environment's HRMD_NODELISTS_DIR, else the
// one compiled in.
fs::path nodeListsDirectory() {
  const char* set = std::getenv("HRMD_NODELISTS_DIR");
  return set != nullptr && *set != '\0' ? fs::path(set) : fs::path(HRMD_NODELISTS_DIR);
}

constexpr double kScaledMemoryTargetMiB = 256;
constexpr double kScaledTimeTarget = 1.2;

// The 1996 world list thirty times over (999,999 boards, bench/scaled_list.h)
// built wide, against the 1996 list itself: the peak memory of each build,
// and the processor time per board, turn about.
void scaledListRows(FiguresTable& table, const std::string& quillbrn, const fs::path& out,
                    const fs::path& list) {
  const fs::path scaled = out.parent_path() / "NODELIST.362";
  writeFile(scaled, scaledNodeList(readText(list), 30, 999999));
  const double boards = std::stod(boardsBuilt(quillbrn, out, scaled, "--wide"));
  const double realBoards = std::stod(boardsBuilt(quillbrn, out, list, "--wide"));
  const ProgramRun big{{quillbrn, "-q", "--wide", "-o", out.string(), scaled.string()}};
  const ProgramRun real{{quillbrn, "-q", "--wide", "-o", out.string(), list.string()}};
  const std::string scratch = (out.parent_path() / "peak").string();
  std::vector<double> bigPeaks;
  std::vector<double> realPeaks;
  for (int i = 0; i < 3; ++i) {
    realPeaks.push_back(static_cast<double>(peakKiB(real, HRMD_PEAK_RSS_BINARY, scratch)));
    bigPeaks.push_back(static_cast<double>(peakKiB(big, HRMD_PEAK_RSS_BINARY, scratch)));
  }
  const double bigMiB = median(bigPeaks) / 1024;
  const double realMiB = median(realPeaks) / 1024;
  table.add({"peak memory of quillbrn --wide on the 1996 list 30 times over (" +
                 printed("%.0f", boards) + " boards; peak resident, median of 3 runs)",
             printed("%.1f MiB (%.0f bytes a board)", bigMiB, median(bigPeaks) * 1024 / boards),
             printed("the 1996 list's (%.0f boards): %.1f MiB", realBoards, realMiB), "<= 256 MiB",
             bigMiB <= kScaledMemoryTargetMiB ? "met" : "MISSED"});
  const Comparison perBoard =
      inTurns([&] { return secondsOf(big, Clock::kProcessor) / boards; },
              [&] { return secondsOf(real, Clock::kProcessor) / realBoards; }, kScaledTimeTarget,
              {5, 15, 90});
  table.add({"quillbrn --wide on the 1996 list 30 times over: processor time per board",
             printed("%.2f us, ", perBoard.measured * 1e6) + ratioText(perBoard),
             printed("the 1996 list's: %.2f us", perBoard.reference * 1e6),
             "<= " + times(kScaledTimeTarget), verdictAtMost(perBoard, kScaledTimeTarget)});
  fs::remove(scaled);
}

// The 1996 world list, read where it lies: its zone 1 built classic, and
// the whole of it built wide, each against awk's split of the list.
void realListRows(FiguresTable& table, const std::string& quillbrn, const fs::path& out) {
  const fs::path list = nodeListsDirectory() / "fidonet-1996.362";
  if (!fs::exists(list)) {
    table.add({"quillbrn on the 1996 world list", "not measured",
               "no " + list.string() + " (set HRMD_NODELISTS_DIR)", "", ""});
    return;
  }
  const ProgramRun awk{{"awk", "-F,", "{n+=NF}", list.string()}};
  const Comparison classic = processesInTurns(
      {{quillbrn, "-q", "--classic", "--zone", "1", "-o", out.string(), list.string()}}, awk,
      kBuildTargetTimesAwk, Clock::kProcessor);
  timeRow(table, "quillbrn --zone 1 on the 1996 world list (classic; processor time)",
          "awk -F, '{n+=NF}' of that list (processor time)", classic, kBuildTargetTimesAwk);
  const Comparison wide =
      processesInTurns({{quillbrn, "-q", "--wide", "-o", out.string(), list.string()}}, awk,
                       classic.ratio, Clock::kProcessor);
  timeRow(table,
          "quillbrn --wide on the whole 1996 world list (33,699 boards, every zone: not comparable "
          "with a zone 1 row; processor time)",
          "awk -F, '{n+=NF}' of that list (processor time)", wide, classic.ratio);
  scaledListRows(table, quillbrn, out, list);
}

}  // namespace
}  // namespace hrmd::bench

int main() {
  using namespace hrmd::bench;
  char pattern[] = "/tmp/hrmd-builder-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
  const fs::path dir = pattern;
  std::printf("Building a generated node list in turns with awk, unzip and itself (a minute)...\n");
  std::fflush(stdout);

  const hrmd::testing::ShapedLists lists = hrmd::testing::shapedNodeLists();
  for (const char* sub : {"out", "zip", "diff", "direct", "o2", "wide", "real"}) {
    fs::create_directory(dir / sub);
  }
  const fs::path list = dir / "NODELIST.359";
  writeFile(list, lists.list);
  writeFile(dir / "NODEDIFF.001", lists.diff);
  writeFile(dir / "direct" / "NODELIST.001", lists.nextList);
  timedRun({{"zip", "-q", "-X", "-j", (dir / "NODELIST.Z59").string(), list.string()}});
  size_t lines = 0;
  for (char c : lists.list) lines += c == '\n';

  const std::string quillbrn = builder();
  auto build = [&](const std::string& binary, const char* out, const fs::path& input) {
    return ProgramRun({binary, "-q", "--zone", "1", "-o", (dir / out).string(), input.string()});
  };
  ProgramRun summary{{quillbrn, "--zone", "1", "-o", (dir / "out").string(), list.string()}};
  summary.output = (dir / "summary").string();
  timedRun(summary);
  const std::string said = readText(dir / "summary");
  const std::string records =
      said.substr(said.find(' ') + 1, said.find(" records") - said.find(' ') - 1);

  FiguresTable table;
  const Comparison plain =
      processesInTurns(build(quillbrn, "out", list), {{"awk", "-F,", "{n+=NF}", list.string()}},
                       kBuildTargetTimesAwk, Clock::kProcessor);
  timeRow(table, "quillbrn --zone 1 on the list (classic; processor time)",
          "awk -F, '{n+=NF}' of the list (processor time)", plain, kBuildTargetTimesAwk);
  const Comparison zip = processesInTurns(build(quillbrn, "zip", dir / "NODELIST.Z59"),
                                          {{"unzip", "-p", (dir / "NODELIST.Z59").string()}},
                                          kZipTargetTimesUnzip, Clock::kWall);
  timeRow(table, "quillbrn --zone 1 on the list in a ZIP (wall time)", "unzip -p of the ZIP", zip,
          kZipTargetTimesUnzip);
  ProgramRun diff{{quillbrn, "-q", "--zone", "1", "--diff", (dir / "NODEDIFF.001").string(), "-o",
                   (dir / "diff").string(), list.string()}};
  // Each turn makes NODELIST.001 anew, as the weekly run does: the one the
  // turn before wrote is removed first.
  const Comparison weekly = processesInTurns(
      diff, build(quillbrn, "direct", dir / "direct" / "NODELIST.001"), kDiffTargetTimesDirect,
      Clock::kWall, [&] { fs::remove(dir / "NODELIST.001"); });
  timeRow(table, "quillbrn --zone 1 --diff: the next week's list made and built (wall time)",
          "quillbrn --zone 1 on that list", weekly, kDiffTargetTimesDirect);
  const Comparison levels =
      processesInTurns(build(HRMD_QUILLBRN_BINARY, "out", list),
                       build(HRMD_QUILLBRN_O2_BINARY, "o2", list), kO3TargetTimesO2, Clock::kWall);
  timeRow(table, "this tree's quillbrn at -O3 (make bench's build) on the list (wall time)",
          "the same sources at -O2", levels, kO3TargetTimesO2);

  // The wide layout: the same list, and the whole of it, which a classic
  // database cannot hold; against the same split, no worse than the
  // classic build's ratio.
  const ProgramRun awk{{"awk", "-F,", "{n+=NF}", list.string()}};
  const Comparison wideZone = processesInTurns(
      {{quillbrn, "-q", "--wide", "--zone", "1", "-o", (dir / "wide").string(), list.string()}},
      awk, plain.ratio, Clock::kProcessor);
  timeRow(table, "quillbrn --wide --zone 1 on the list (processor time)",
          "awk -F, '{n+=NF}' of the list (processor time)", wideZone, plain.ratio);
  const Comparison wideWhole =
      processesInTurns({{quillbrn, "-q", "--wide", "-o", (dir / "wide").string(), list.string()}},
                       awk, plain.ratio, Clock::kProcessor);
  timeRow(table,
          "quillbrn --wide on the whole list (every zone: about 4x the records of zone 1, not "
          "comparable with a zone 1 row; processor time)",
          "awk -F, '{n+=NF}' of the list (processor time)", wideWhole, plain.ratio);
  // The same boards both ways: a zone 1 list a classic database holds
  // whole, built classic and wide, each against awk's split of it.
  const fs::path held = dir / "HELD.359";
  writeFile(held, classicShapedList(lists.list));
  const ProgramRun awkHeld{{"awk", "-F,", "{n+=NF}", held.string()}};
  const Comparison classicHeld =
      processesInTurns({{quillbrn, "-q", "--classic", "-o", (dir / "out").string(), held.string()}},
                       awkHeld, kBuildTargetTimesAwk, Clock::kProcessor);
  const std::string heldBoards = boardsBuilt(quillbrn, dir / "out", held);
  // Every line of this list is a board, where the classic row above keeps
  // a quarter of its list's: this row is the wide row's yardstick, not a
  // figure of its own.
  table.add(
      {"quillbrn --classic on a zone 1 list a classic database holds whole (" + heldBoards +
           " boards; processor time)",
       durationText(classicHeld.measured) + ", " + ratioText(classicHeld),
       "awk -F, '{n+=NF}' of that list (processor time): " + durationText(classicHeld.reference),
       "none: the next row's yardstick", ""});
  const Comparison wideHeld =
      processesInTurns({{quillbrn, "-q", "--wide", "-o", (dir / "wide").string(), held.string()}},
                       awkHeld, classicHeld.ratio, Clock::kProcessor);
  timeRow(table,
          "quillbrn --wide on that list (the same " + heldBoards +
              " boards; the layout alone differs; processor time)",
          "awk -F, '{n+=NF}' of that list (processor time)", wideHeld, classicHeld.ratio);
  realListRows(table, quillbrn, dir / "real");

  // Peak memory, turn about with the program's own start-up (its shared
  // libraries, which a list does not change), median of a few runs.
  std::vector<double> builds;
  std::vector<double> startUps;
  const std::string scratch = (dir / "peak").string();
  for (int i = 0; i < kMemoryRuns; ++i) {
    startUps.push_back(
        static_cast<double>(peakKiB({{quillbrn, "--version"}}, HRMD_PEAK_RSS_BINARY, scratch)));
    builds.push_back(
        static_cast<double>(peakKiB(build(quillbrn, "out", list), HRMD_PEAK_RSS_BINARY, scratch)));
  }
  const long peak = static_cast<long>(median(builds));
  const long startUp = static_cast<long>(median(startUps));
  const double listKiB = static_cast<double>(lists.list.size()) / 1024;
  const double own = static_cast<double>(peak - startUp) / listKiB;
  const long spread = static_cast<long>(percentile(builds, 1) - percentile(builds, 0));
  table.add(
      {"peak memory of quillbrn --zone 1 (peak resident, median of " + std::to_string(kMemoryRuns) +
           " runs, all within " + std::to_string(spread) + " KiB)",
       mebibytes(peak) + " (" + times(peak / listKiB) +
           " the list); less start-up: " + mebibytes(peak - startUp) + " (" + times(own) + ")",
       "the list: " + mebibytes(static_cast<long>(listKiB)) +
           "; quillbrn --version: " + mebibytes(startUp),
       "less start-up <= " + times(kMemoryTargetTimesList) + " the list",
       own <= kMemoryTargetTimesList ? "met" : "MISSED"});

  table.print(
      printed("quillbrn figures (%ld processors; a generated list of %zu lines, %.1f MiB, "
              "%s records in zone 1; a build against awk counts the processor time, user and "
              "system, of each process: its waits for the disk are not its work)",
              sysconf(_SC_NPROCESSORS_ONLN), lines, listKiB / 1024, records.c_str()));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
