/*
 * Drops the boards whose telnet address has gone too long without an answer, going by what earlier
 * probes recorded. The constructor works out the cut-off time and loads the results once; keeps()
 * then looks up each entry by its address key and counts those it turns away, and
 * answeredWithinLine() words that count. Missing evidence, such as a file that cannot be used or
 * an address with no result, keeps the board.
 */
#include "quillbrn/runs/probe_filter.h"

#include <memory>
#include <ostream>
#include <utility>

#include "quillbrn/list/node_flags.h"
#include "quillbrn/runs/probe_results_file.h"
#include "quillbrn/runs/summary.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

AnsweredFilter::AnsweredFilter(const RunContext& run) {
  const BuilderOptions& o = run.options;
  if (!o.answeredWithinDays) return;
  // For 30 days the cut-off lies 30 * 86400 = 2592000 seconds before the run's time.
  oldest_ = run.now - static_cast<std::time_t>(*o.answeredWithinDays) * 86400;
  // The install's root, held open by its lock; or the output directory.
  std::unique_ptr<Directory> opened;
  Directory* dir = run.lock ? &run.lock->directory() : nullptr;
  const fs::path path =
      o.installRoot ? fs::path(*o.installRoot) : fs::path(o.outputDirectory.value_or("."));
  if (dir == nullptr) {
    if (run.disk.openDirectory(path, Links::kFollow, opened) != 0) {
      active_ = true;  // no directory, so no results: every board kept
      return;
    }
    dir = opened.get();
  }
  ResultsRead found = readProbeResultsIn(*dir);
  active_ = true;
  if (found.trouble.empty()) {
    results_ = std::move(found.entries);
    return;
  }
  run.alert("cannot use the results in " + (path / kProbeResultsName).string() + " (" +
            found.trouble + "); --answered-within keeps every board");
}

bool AnsweredFilter::keeps(const NodeEntry& entry) {
  if (!active_ || results_.empty()) return true;
  const BoardFlags flags = readBoardFlags(entry.flags, entry.systemName);
  if (flags.telnet.host.empty()) return true;
  const auto found = results_.find(probeKey(flags.telnet.host, flags.telnet.port));
  if (found == results_.end()) return true;
  const ProbeEntry& result = found->second;
  // An address passed over last time that once answered goes on, to be judged by that answer.
  if (result.last == ProbeResult::kNotTried && !result.lastAnswered) return true;
  // Heard from within the days, or tried for fewer days than that.
  const std::time_t heard = result.lastAnswered.value_or(result.firstTried);
  // With the cut-off at day 70, an address that never answered stays if first tried on day 80 and
  // goes if first tried on day 60; day 70 itself still counts as recent.
  if (heard >= oldest_) return true;
  ++dropped_;
  return false;
}

std::string answeredWithinLine(int dropped, int days) {
  return counted(static_cast<size_t>(dropped), "board", "boards") +
         " left out whose telnet address has not answered for " +
         counted(static_cast<size_t>(days), "day", "days") + " (--answered-within)";
}

}  // namespace hrmd::quillbrn
