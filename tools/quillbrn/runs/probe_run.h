// quillbrn --probe DIR: every telnet address of a database tried once, and
// what each gave written into the probe's results file, which outlives
// every --install and shows in every build (nodedb/probe_record.h).
//
// DIR is an install root (it holds `current`: the database read is the
// build it leads to, the results kept in DIR beside it) or a plain database
// directory (both there). One probe runs at a time per DIR; it takes no
// install's lock, so a probe and an install never wait for each other, and
// neither loses the other's files: the results are written into DIR whole
// (a temporary file, synced, renamed), and every build reads them there.
#pragma once

#include <ctime>
#include <iosfwd>

#include "quillbrn/disk/disk.h"
#include "quillbrn/runs/builder_options.h"
#include "quillbrn/runs/prober.h"

namespace hrmd::quillbrn {

// The name of the lock a probe holds in DIR for its whole run.
inline constexpr char kProbeLockName[] = ".quillbrn-probe.lock";

// Runs the probe `o` asks for through `disk`, started at `now`, on the
// real network, or on `network` when given (a test's). Prints the summary
// on `out` (a line per address too with -v; nothing with -q). Throws
// BuildError when the run itself fails: DIR or its database cannot be
// read, another probe holds DIR, the results cannot be written.
void runProbe(const BuilderOptions& o, Disk& disk, std::ostream& out, std::ostream& err,
              std::time_t now, ProbeNetwork* network = nullptr);

// "149 telnet addresses tried in 21 s: 118 answered, 9 silent, 14 refused,
// 6 no answer, 2 names not found" (a count of none is left out, the not
// tried last).
std::string probeSummaryLine(const std::vector<ProbeTry>& tries, long seconds);

}  // namespace hrmd::quillbrn
