#include "quillbrn/runs/from_run.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "quillbrn/database/database_writer.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/intake/directory_files.h"
#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/build_record.h"
#include "quillbrn/runs/kept_lists.h"
#include "quillbrn/runs/list_build.h"
#include "quillbrn/runs/summary.h"

namespace hrmd::quillbrn {

namespace {

// The record beside a database is a few lines; one larger is not its own.
constexpr size_t kBuildRecordBytes = 64 * 1024;

enum class ListWrite { kWritten, kThere, kNotWritten };

// Writes a step's list unless a file of its name is there. The same list
// is left as it is; anything else of that name (another list of the same
// day number, a FIFO, a link) is never replaced, and the database is built
// all the same. `file` is the file written.
ListWrite writeStepList(const RunContext& run, const ChainStep& step, FileIdentity& file) {
  const std::string again =
      "; the database is built all the same, and the next run applies " + step.diffName + " again";
  try {
    std::optional<std::string> there =
        readFileIfPresent(run.disk, step.path, kMaxListFileBytes, Links::kRefuse);
    if (there == step.list) return ListWrite::kThere;
    if (there) {
      run.alert(step.path + " is there already and is not the list " + step.diffName +
                " makes, so it is not replaced (move it away if it is not the network's)" + again);
      return ListWrite::kNotWritten;
    }
  } catch (const BuildError& e) {
    run.alert(e.what() + std::string("; it is not replaced") + again);
    return ListWrite::kNotWritten;
  }
  try {
    file = fileIdentity(writeFileAtomically(run.disk, step.path, step.list));
    return ListWrite::kWritten;
  } catch (const BuildError& e) {
    run.alert(e.what() + again);
    return ListWrite::kNotWritten;
  }
}

// The record of the last build from the directory; none when there is no
// record. One that is not a plain file is named, and the database built
// again.
std::optional<std::string> readBuildRecord(const RunContext& run, const std::string& path) {
  try {
    return readFileIfPresent(run.disk, path, kBuildRecordBytes, Links::kRefuse);
  } catch (const BuildError& e) {
    run.alert(e.what() + std::string("; the database is built again"));
    return std::nullopt;
  }
}

// Of the lists --from wrote itself, the newest --keep stay (two weeks of a
// weekly list by default) and its own older ones go; the lists this run
// starts from and builds from always stay.
void keepNewestLists(const RunContext& run, const ChainPlan& plan,
                     const std::vector<WrittenList>& written) {
  const BuilderOptions& o = run.options;
  const std::set<std::string> kept = {std::filesystem::path(plan.startPath).filename().string(),
                                      std::filesystem::path(plan.newestName()).filename().string()};
  KeptLists lists;
  try {
    lists = keepNewestWrittenLists(run.disk, *o.fromDirectory, written, o.keep, kept);
  } catch (const BuildError& e) {
    run.warn(e.what() + std::string("; the lists quillbrn wrote are kept"));
    return;
  }
  // Told even to cron: until the sysop sees to it, no list is removed.
  if (!lists.distrusted.empty()) run.alert(lists.distrusted);
  const std::vector<std::string>& removed = lists.removed;
  if (removed.empty() || o.quiet) return;
  std::string names;
  for (const std::string& path : removed) names += (names.empty() ? "" : ", ") + path;
  run.out << "quillbrn: removed " << names << " (quillbrn wrote "
          << (removed.size() == 1 ? "it" : "them") << "; it keeps the newest " << o.keep
          << " it wrote)\n";
}

// The options that change the files built besides the filters, for the
// record of a --from build: a database built without them is not up to
// date for a run with them (and one recorded before they existed is built
// once again, now with its telnet file).
std::string choicesLine(const BuilderOptions& o) {
  std::string text;
  if (o.filters.callersOnly) text += " --callers-only";
  if (!o.telnetFile) text += " --no-telnet";
  if (o.wide) text += " --wide";
  return "choices:" + (text.empty() ? std::string(" none") : text) + "\n";
}

// The account of the chain: where it started, each list applied and what
// became of it, then the planner's other notes.
void printChain(const RunContext& run, const ChainPlan& plan,
                const std::vector<ListWrite>& outcomes, const std::vector<std::string>& remarks) {
  std::string_view firstLine;
  ListLines(plan.startList).next(firstLine);
  run.out << "quillbrn: started from " << plan.startName << ", " << listDescription(firstLine)
          << "\n";
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const ChainStep& step = plan.steps[i];
    run.out << "quillbrn: applied " << step.diffName << ": " << step.path
            << (outcomes[i] == ListWrite::kWritten ? " written"
                : outcomes[i] == ListWrite::kThere ? " there already"
                                                   : " not written")
            << ", the list of " << step.dateText << " (checksum "
            << checksumText(checkNodeList(step.list).computed) << " correct)\n";
  }
  for (const std::string& remark : remarks) run.out << "quillbrn: " << remark << "\n";
}

// The chain planned from the directory. Warnings are shown at once and
// even with -q: the database stays behind the newest files until the sysop
// sees to them. The other notes are kept in `remarks` for the account.
ChainPlan planFrom(const RunContext& run, const std::optional<std::string>& recorded,
                   const std::string& recordPath, std::vector<std::string>& remarks) {
  const std::string& directory = *run.options.fromDirectory;
  ChainRules rules;
  rules.latestDay = latestListDay(run.now);
  if (recorded) rules.title = recordedTitle(*recorded);
  rules.titleRecord = recordPath;
  return planChain(
      DirectoryFiles(run.disk, directory), directory,
      [&](const ChainNote& note) {
        if (note.warning) {
          run.alert(note.text);
        } else {
          remarks.push_back(note.text);
        }
      },
      rules);
}

}  // namespace

// The chain is planned in memory, each new list written into the
// directory, and the database built from the newest unless the record
// beside it says it was built from that list with these filters and the
// database is whole.
void runFrom(RunContext& run) {
  const BuilderOptions& o = run.options;
  const std::filesystem::path database = run.databaseDirectory();
  const std::string recordPath = (database / kBuildRecordName).string();
  const std::optional<std::string> recorded = readBuildRecord(run, recordPath);
  std::vector<std::string> remarks;
  ChainPlan plan = planFrom(run, recorded, recordPath, remarks);
  // A list that cannot be written (a file area the BBS may not write) is
  // made again from the same files next time: the build goes on.
  std::vector<WrittenList> written;
  std::vector<ListWrite> outcomes;
  for (const ChainStep& step : plan.steps) {
    FileIdentity file;
    outcomes.push_back(writeStepList(run, step, file));
    if (outcomes.back() == ListWrite::kWritten) {
      written.push_back({std::filesystem::path(step.path).filename().string(), step.day,
                         step.list.size(), contentHash(step.list), file});
    }
  }
  const bool listsWritten =
      !plan.steps.empty() && std::none_of(outcomes.begin(), outcomes.end(),
                                          [](ListWrite w) { return w == ListWrite::kNotWritten; });
  const std::string& newest = plan.newestName();
  if (!o.quiet) printChain(run, plan, outcomes, remarks);
  keepNewestLists(run, plan, written);
  std::string record = buildRecord(newest, plan.newestList(), o.filters) + choicesLine(o);
  // Whole, and every file as it was written: one damaged in place since
  // (a block zeroed, a byte changed) is built again.
  if (recorded && sameBuild(*recorded, record) &&
      isWholeDatabase(run.disk, database, o.telnetFile, o.layout()) &&
      filesAsRecorded(run.disk, database, *recorded, o.layout())) {
    if (!o.quiet) {
      run.out << "quillbrn: the database in " << database.string()
              << " is up to date: it was built from this list with these filters; nothing "
                 "written\n";
    }
    return;
  }
  if (plan.steps.empty() && !plan.startChecksumHolds) checkChecksum(run, plan.startList, newest);
  try {
    buildList(run, plan.newestList(), newest, record);
  } catch (const BuildError& e) {
    if (!listsWritten) throw;
    throw BuildError(newest + " is written, but the database was not built: " + e.what());
  }
}

}  // namespace hrmd::quillbrn
