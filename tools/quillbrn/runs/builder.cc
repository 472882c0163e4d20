#include "quillbrn/runs/builder.h"

#include <exception>
#include <ostream>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/builder_options.h"
#include "quillbrn/runs/database_target.h"
#include "quillbrn/runs/diff_run.h"
#include "quillbrn/runs/from_run.h"
#include "quillbrn/runs/list_build.h"
#include "quillbrn/runs/probe_run.h"
#include "quillbrn/runs/run_context.h"
#include "quillbrn/runs/stale_sweep.h"

namespace hrmd::quillbrn {

namespace {

// Throws BuildError when the database cannot be built.
void runBuild(RunContext& run) {
  const BuilderOptions& o = run.options;
  checkDatabaseTarget(run);
  // Taken before any list is looked at, so a second run says only that it
  // found the first one at work.
  if (o.installRoot) run.lock.emplace(run.disk, *o.installRoot);
  sweepStaleTemporaries(run);
  if (o.fromDirectory) return runFrom(run);
  if (o.diffFile) return runDiff(run);
  ListFile list = readListFile(run.disk, o.nodeList);
  if (o.format == InputFormat::kNodeList) checkChecksum(run, list.contents, list.name());
  buildList(run, list.contents, list.name());
}

}  // namespace

int runQuillbrn(Disk& disk, const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err, std::time_t now, ProbeNetwork* network) {
  try {
    const BuilderOptions options = parseBuilderOptions(args);
    if (options.help) {
      out << kHelpText;
      return kExitBuilt;
    }
    if (options.version) {
      out << kVersionText;
      return kExitBuilt;
    }
    if (options.probeDirectory) {
      runProbe(options, disk, out, err, now, network);
      return kExitBuilt;
    }
    RunContext run{options, disk, out, err, now, std::nullopt};
    runBuild(run);
    return kExitBuilt;
  } catch (const BuildError& e) {
    err << "quillbrn: " << e.what() << "\n";
    return e.status();
  } catch (const std::exception& e) {
    // Out of memory, or a file system call that failed where none was
    // expected to: a failed build all the same.
    err << "quillbrn: " << e.what() << "\n";
    return kExitBuildFailed;
  }
}

int runQuillbrn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::time_t now) {
  PosixDisk disk;
  return runQuillbrn(disk, args, out, err, now);
}

}  // namespace hrmd::quillbrn
