// The builder's side of the probe's results file (nodedb/probe_record.h):
// the results a probe finds in it, and the whole file it writes after a
// run, each address's history carried on.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "nodedb/probe_record.h"
#include "quillbrn/disk/disk.h"
#include "quillbrn/runs/prober.h"

namespace hrmd::quillbrn {

// The entries of a results file by key (probeKey). Throws BuildError with
// the reason for a file that is of another version of quillbrn or damaged
// ("its entry 12 is damaged").
std::map<std::string, ProbeEntry> readProbeResults(const std::string& bytes);

// The results file of `dir`, read whole: its entries, or why they cannot be
// used ("Permission denied", "not a plain file of results", or what
// readProbeResults says). A directory without one has no entries and no
// trouble.
struct ResultsRead {
  std::map<std::string, ProbeEntry> entries;
  std::string trouble;  // empty when the entries can be used
};
ResultsRead readProbeResultsIn(Directory& dir);

// The file after a run that began at `started`, took `seconds` and gave
// `tries` for `targets` (the same order): one entry for each target, which
// keeps its first try and last answer from `before`. Addresses no longer
// in the database are left out.
std::string probeResultsBytes(const std::map<std::string, ProbeEntry>& before,
                              const std::vector<ProbeTarget>& targets,
                              const std::vector<ProbeTry>& tries, std::time_t started,
                              long seconds);

}  // namespace hrmd::quillbrn
