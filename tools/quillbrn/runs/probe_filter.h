// --answered-within DAYS: a build that keeps out the boards whose telnet
// address the probe has not heard from for DAYS days, so a sysop can offer
// callers only live boards. Boards never probed, boards without a telnet
// address and addresses the probe's rules kept it from trying are kept.
#pragma once

#include <ctime>
#include <map>
#include <string>

#include "nodedb/probe_record.h"
#include "quillbrn/list/node_entry.h"
#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

class AnsweredFilter {
 public:
  // Keeps every board: no --answered-within.
  AnsweredFilter() = default;
  // The results of the database `run` builds (the install root's, or the
  // output directory's); a file that cannot be used keeps every board, with
  // a warning.
  explicit AnsweredFilter(const RunContext& run);

  // Whether the board of `entry` stays; counts those that do not.
  bool keeps(const NodeEntry& entry);
  int dropped() const { return dropped_; }

 private:
  bool active_ = false;
  std::map<std::string, ProbeEntry> results_;
  std::time_t oldest_ = 0;  // an answer before this is too old
  int dropped_ = 0;
};

// The summary's line for the boards left out: "12 boards left out whose
// telnet address has not answered for 30 days (--answered-within)".
std::string answeredWithinLine(int dropped, int days);

}  // namespace hrmd::quillbrn
