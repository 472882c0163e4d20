// The texts a build reports: the summary it ends with, the refusal of a
// list too large for a database, the older builds an install kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "quillbrn/list/node_entry.h"
#include "quillbrn/list/record_fitter.h"
#include "quillbrn/runs/builder_options.h"

namespace hrmd::quillbrn {

// "1 entry", "3 entries".
std::string counted(size_t n, const char* one, const char* many);

// Why `records` records are too many, with the counts by zone, region or
// net of `entries` that the filters keep, so the sysop sees which choice
// fits.
std::string tooManyRecords(const BuilderOptions& o, const std::vector<NodeEntry>& entries,
                           size_t records);

// The summary a build ends with, one fact a line; a count of nothing is
// left out. `telnet`: the telnet file was written, so its addresses are
// counted.
// `layout` is the database's, whose numbers the boards skipped did not fit.
std::vector<std::string> summaryLines(const std::string& where, const FitResult& fit,
                                      size_t badLines, size_t underBadNet, bool telnet,
                                      const Layout& layout);

// "1 older build in use by a door, left for a later install (ROOT/db-...)",
// or nothing when every older build could go.
std::string inUseText(const std::vector<std::filesystem::path>& inUse);

}  // namespace hrmd::quillbrn
