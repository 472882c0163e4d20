// The builder as a whole: reads the command line, the node list and the
// filters, and writes the database, reporting on `out` (the summary, the -v
// listing) and `err` (warnings and errors, each line starting "quillbrn: ").
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "quillbrn/disk/disk.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/prober.h"

namespace hrmd::quillbrn {

// Every file is read and written through `disk`. `args` excludes the
// program name; `now` names an --install directory and dates a probe's
// results. A probe (--probe) runs on the real network, or on `network`
// when given (a test's).
// Returns the exit status: kExitBuilt, or the status of the BuildError the
// run failed with, its sentence printed on `err`.
int runQuillbrn(Disk& disk, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err, std::time_t now, ProbeNetwork* network = nullptr);
// The same on the real disk.
int runQuillbrn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::time_t now);

}  // namespace hrmd::quillbrn
