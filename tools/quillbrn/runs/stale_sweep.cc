/*
 * Gathers the directories this run may write in, passes over the repeats, has each one cleared of
 * old temporary files, and reports how many went on the run's output.
 */
#include "quillbrn/runs/stale_sweep.h"

#include <filesystem>
#include <ostream>
#include <vector>

#include "quillbrn/disk/disk_paths.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/runs/summary.h"

namespace hrmd::quillbrn {

void sweepStaleTemporaries(const RunContext& run) {
  const BuilderOptions& o = run.options;
  std::vector<std::filesystem::path> directories = {run.databaseDirectory()};
  if (o.installRoot) directories.emplace_back(*o.installRoot);
  if (o.fromDirectory) directories.emplace_back(*o.fromDirectory);
  if (o.diffFile) {
    const std::filesystem::path list(o.nodeList);
    // A list named without a directory, such as NODELIST.BBS, has an empty parent path, so "."
    // stands in for it.
    directories.push_back(list.has_parent_path() ? list.parent_path() : ".");
  }
  for (size_t i = 0; i < directories.size(); ++i) {
    bool seen = false;
    // There are four directories at most, so comparing each with those before it costs little.
    for (size_t j = 0; j < i; ++j) {
      seen = seen || sameFile(run.disk, directories[i], directories[j]);
    }
    if (seen) continue;
    const int removed = removeStaleTemporaries(run.disk, directories[i], run.now);
    if (removed > 0 && !o.quiet) {
      run.out << "quillbrn: removed "
              << counted(static_cast<size_t>(removed), "temporary file", "temporary files")
              << " that a run which did not finish left in " << directories[i].string() << "\n";
    }
  }
}

}  // namespace hrmd::quillbrn
