// The builder as a whole: reads the command line, the node list and the
// filters, and writes the database, reporting on `out` (the summary, the -v
// listing) and `err` (warnings and errors, each line starting "quillbrn: ").
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

namespace hrmd::quillbrn {

constexpr int kExitBuilt = 0;
constexpr int kExitBuildFailed = 1;
constexpr int kExitBadCommandLine = 2;

// `args` excludes the program name; `now` names an --install directory.
// Returns the exit status.
int runQuillbrn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::time_t now);

}  // namespace hrmd::quillbrn
