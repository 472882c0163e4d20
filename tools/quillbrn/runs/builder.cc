#include "quillbrn/runs/builder.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "nodedb/sort_key.h"
#include "quillbrn/database/build_record.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/database/index_builder.h"
#include "quillbrn/database/kept_lists.h"
#include "quillbrn/database/layout_files.h"
#include "quillbrn/database/telnet_file.h"
#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/intake/directory_files.h"
#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/node_diff.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/list/node_flags.h"
#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/list/record_fitter.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "quillbrn/runs/builder_options.h"
#include "quillbrn/runs/layout_summary.h"

namespace hrmd::quillbrn {

namespace {

// "1 (4120), 2 (3001)" for the values of one filter level, so the sysop sees
// which choices fit.
std::string countsText(const std::map<int, int>& counts) {
  std::vector<std::string> items;
  for (const auto& [value, count] : counts) {
    items.push_back(std::to_string(value) + " (" + std::to_string(count) + ")");
  }
  return listedWithMore(items, 15);
}

std::string tooManyRecords(const BuilderOptions& o, const std::vector<NodeEntry>& entries,
                           size_t records) {
  std::map<int, int> zones;
  std::map<int, int> regions;
  std::map<int, int> nets;
  const EntryFilters& f = o.filters;
  for (const NodeEntry& e : entries) {
    const int largest = o.layout().largestNumber;
    if (!f.keeps(e) || e.net > largest || e.node > largest) continue;
    if (o.wide && e.zone > largest) continue;
    if (f.callersOnly && isMailOnly(e.flags)) continue;
    ++zones[e.zone];
    ++regions[e.region];
    ++nets[e.net];
  }
  std::string text =
      std::to_string(records) + " entries to write" + (f.any() ? " with these filters" : "") +
      ", more than the " + std::to_string(o.layout().recordCapacity) +
      (o.wide ? " a wide database can hold" : " a database can hold") + "; choose part of the list";
  if (f.zones.empty() && zones.size() > 1) {
    text += " with --zone (zones: " + countsText(zones) + ")";
  } else if (f.regions.empty() && regions.size() > 1) {
    text += " with --region (regions: " + countsText(regions) + ")";
  } else {
    text += " with --net (nets: " + countsText(nets) + ")";
  }
  return text;
}

// "1 entry", "3 entries".
std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "phone 3, city 1" for the fields with a count.
std::string byFieldText(const std::array<int, kFieldCount + 1>& counts, int& total) {
  total = 0;
  std::string parts;
  for (int f = 1; f <= kFieldCount; ++f) {
    if (counts[f] == 0) continue;
    total += counts[f];
    if (!parts.empty()) parts += ", ";
    parts += std::string(fieldName(f)) + " " + std::to_string(counts[f]);
  }
  return parts;
}

// The summary a build ends with, one fact a line; a count of nothing is
// left out. `telnet`: the telnet file was written, so its addresses are
// counted.
std::vector<std::string> summaryLines(const std::string& where, const FitResult& fit,
                                      size_t badLines, size_t underBadNet, bool telnet,
                                      const Layout& layout) {
  std::vector<std::string> lines;
  lines.push_back(counted(fit.records.size(), "record", "records") + " written to " + where);
  const std::string dropped = droppedLine(fit, layout);
  if (!dropped.empty()) lines.push_back(dropped);
  const std::string zones = zonesLine(fit, layout);
  if (!zones.empty()) lines.push_back(zones);
  if (badLines > 0) lines.push_back(counted(badLines, "bad line", "bad lines") + " skipped");
  if (underBadNet > 0) {
    lines.push_back(counted(underBadNet, "entry", "entries") +
                    " skipped under a rejected net line");
  }
  if (fit.outsideFilters > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.outsideFilters), "entry", "entries") +
                    " outside the filters");
  }
  if (fit.mailOnly > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.mailOnly), "entry", "entries") +
                    " flagged MO left out (--callers-only)");
  }
  int total = 0;
  std::string parts = byFieldText(fit.cutByField, total);
  if (total > 0) {
    lines.push_back(counted(static_cast<size_t>(total), "field", "fields") + " cut (" + parts +
                    ")");
  }
  parts = byFieldText(fit.controlByField, total);
  if (total > 0) {
    lines.push_back(counted(static_cast<size_t>(total), "field", "fields") +
                    " with control characters shown as '?' (" + parts + ")");
  }
  if (telnet && fit.withTelnet > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.withTelnet), "record", "records") +
                    " with a telnet address");
  }
  return lines;
}

// "1 older build in use by a door, left for a later install (ROOT/db-...)",
// or nothing when every older build could go.
std::string inUseText(const std::vector<std::filesystem::path>& inUse) {
  if (inUse.empty()) return "";
  std::string names;
  for (const std::filesystem::path& path : inUse) {
    names += (names.empty() ? "" : ", ") + path.string();
  }
  return std::to_string(inUse.size()) +
         (inUse.size() == 1 ? " older build in use by a door" : " older builds in use by doors") +
         ", left for a later install (" + names + ")";
}

class Build {
 public:
  Build(const BuilderOptions& options, std::ostream& out, std::ostream& err, std::time_t now)
      : o_(options), out_(out), err_(err), now_(now) {}

  // Throws BuildError when the database cannot be built.
  void run() {
    // Taken before any list is looked at, so a second run says only that
    // it found the first one at work.
    if (o_.installRoot) lock_.emplace(*o_.installRoot);
    removeStaleTemporaries();
    if (o_.fromDirectory) return runFrom();
    if (o_.diffFile) return runDiff();
    ListFile list = readListFile(o_.nodeList);
    if (o_.format == InputFormat::kNodeList) checkChecksum(list.contents, list.name());
    build(list.contents, list.name());
  }

 private:
  void warn(const std::string& message) {
    if (!o_.quiet) err_ << "quillbrn: warning: " << message << "\n";
  }
  // A warning that -q does not hide: the database is behind the files, or
  // built from a list that may be damaged, until the sysop sees to it.
  void alert(const std::string& message) { err_ << "quillbrn: warning: " << message << "\n"; }

  // The temporary files a run that did not finish left where this one
  // writes: the database's directory, the install root, and the
  // directories new lists go into.
  void removeStaleTemporaries() {
    std::vector<std::filesystem::path> directories = {databaseDirectory()};
    if (o_.installRoot) directories.emplace_back(*o_.installRoot);
    if (o_.fromDirectory) directories.emplace_back(*o_.fromDirectory);
    if (o_.diffFile) {
      const std::filesystem::path list(o_.nodeList);
      directories.push_back(list.has_parent_path() ? list.parent_path() : ".");
    }
    for (size_t i = 0; i < directories.size(); ++i) {
      std::error_code ec;
      bool seen = false;
      for (size_t j = 0; j < i; ++j) {
        seen = seen || std::filesystem::equivalent(directories[i], directories[j], ec);
      }
      if (seen) continue;
      const int removed = quillbrn::removeStaleTemporaries(directories[i], now_);
      if (removed > 0 && !o_.quiet) {
        out_ << "quillbrn: removed "
             << counted(static_cast<size_t>(removed), "temporary file", "temporary files")
             << " that a run which did not finish left in " << directories[i].string() << "\n";
      }
    }
  }

  // Every build of a node list checks the value its first line states, so a
  // list edited by hand or damaged on its way is noticed, by cron too.
  void checkChecksum(const std::string& text, const std::string& listName) {
    ChecksumCheck check = checkNodeList(text);
    if (!check.stated) {
      warn(listName + ": the first line states no checksum, so the list is not checked");
      return;
    }
    if (check.matches()) return;
    std::string mismatch = "checksum mismatch: the first line of " + listName + " states " +
                           checksumText(*check.stated) + " but the list's checksum is " +
                           checksumText(check.computed);
    if (o_.strict) throw BuildError(mismatch + "; nothing written (--strict)");
    alert(mismatch + "; the list may have been edited or damaged");
  }

  // --diff: the new list is made and checked in memory; only when every
  // check holds is it written beside the old list and built.
  void runDiff() {
    ListFile oldFile = readListFile(o_.nodeList);
    ListFile diffFile = readListFile(*o_.diffFile);
    const std::string oldName = oldFile.name();
    const std::string untouched = "; " + oldName + " and the database are left as they were";
    std::string newList;
    try {
      newList = applyNodeDiff(oldFile.contents, diffFile.contents, oldName, diffFile.name());
    } catch (const BuildError& e) {
      throw BuildError(e.what() + untouched);
    }
    // The old list's memory goes back before the new one is built.
    std::string().swap(oldFile.contents);
    std::string().swap(diffFile.contents);
    std::string_view firstLine;
    ListLines(newList).next(firstLine);
    std::string name = newListName(firstLine, diffFile.innerName());
    if (name.empty()) {
      throw BuildError("the new list's first line has no day number to name it NODELIST.nnn" +
                       untouched);
    }
    std::filesystem::path oldPath(o_.nodeList);
    std::filesystem::path newPath = oldPath.parent_path() / name;
    std::error_code ec;
    if (std::filesystem::equivalent(oldPath, newPath, ec)) {
      throw BuildError("the new list would replace " + oldName + " itself" + untouched);
    }
    // The disk writes the new list while it is read into records; it is
    // in place, and on the disk, before the build says or writes anything,
    // and stays when the build fails.
    PendingFile pendingList(newPath, newList);
    pendingList.waitInBackground();
    std::optional<ReadList> read;
    std::exception_ptr failed;
    try {
      read.emplace(readList(newList));
    } catch (...) {
      failed = std::current_exception();
    }
    pendingList.commit();
    if (!o_.quiet) {
      out_ << "quillbrn: " << newPath.string() << " written from " << oldName << " and "
           << diffFile.name() << " (checksum " << checksumText(checkNodeList(newList).computed)
           << " correct)\n";
    }
    try {
      if (failed) std::rethrow_exception(failed);
      build(*read, newList, newPath.string());
    } catch (const BuildError& e) {
      throw BuildError(newPath.string() +
                       " is written, but the database was not built: " + e.what());
    }
  }

  // --from: the chain is planned in memory, each new list written into the
  // directory, and the database built from the newest unless the record
  // beside it says it was built from that list with these filters and the
  // database is whole.
  void runFrom() {
    const std::string& directory = *o_.fromDirectory;
    const std::filesystem::path database = databaseDirectory();
    const std::string recordPath = (database / kBuildRecordName).string();
    const std::optional<std::string> recorded = readBuildRecord(recordPath);
    ChainRules rules;
    rules.latestDay = latestListDay(now_);
    if (recorded) rules.title = recordedTitle(*recorded);
    rules.titleRecord = recordPath;
    // Warnings are shown at once and even with -q: the database stays
    // behind the newest files until the sysop sees to them. The other notes
    // follow the account of the chain.
    std::vector<std::string> remarks;
    ChainPlan plan = planChain(
        DirectoryFiles(directory), directory,
        [&](const ChainNote& note) {
          if (note.warning) {
            alert(note.text);
          } else {
            remarks.push_back(note.text);
          }
        },
        rules);
    // A list that cannot be written (a file area the BBS may not write) is
    // made again from the same files next time: the build goes on.
    std::vector<WrittenList> written;
    std::vector<ListWrite> outcomes;
    for (const ChainStep& step : plan.steps) {
      outcomes.push_back(writeStepList(step));
      if (outcomes.back() == ListWrite::kWritten) {
        written.push_back({std::filesystem::path(step.path).filename().string(), step.day,
                           step.list.size(), contentHash(step.list)});
      }
    }
    const bool listsWritten = !plan.steps.empty() &&
                              std::none_of(outcomes.begin(), outcomes.end(),
                                           [](ListWrite w) { return w == ListWrite::kNotWritten; });
    const std::string& newest = plan.newestName();
    if (!o_.quiet) {
      out_ << "quillbrn: started from " << plan.startName << ", the list of " << plan.startDate
           << "\n";
      for (size_t i = 0; i < plan.steps.size(); ++i) {
        const ChainStep& step = plan.steps[i];
        out_ << "quillbrn: applied " << step.diffName << ": " << step.path
             << (outcomes[i] == ListWrite::kWritten ? " written"
                 : outcomes[i] == ListWrite::kThere ? " there already"
                                                    : " not written")
             << ", the list of " << step.dateText << " (checksum "
             << checksumText(checkNodeList(step.list).computed) << " correct)\n";
      }
      for (const std::string& remark : remarks) out_ << "quillbrn: " << remark << "\n";
    }
    keepNewestLists(plan, written);
    std::string record = buildRecord(newest, plan.newestList(), o_.filters) + choicesLine();
    if (recorded && sameBuild(*recorded, record) &&
        isWholeDatabase(database, o_.telnetFile, o_.layout())) {
      if (!o_.quiet) {
        out_ << "quillbrn: the database in " << database.string()
             << " is up to date: it was built from this list with these filters; nothing "
                "written\n";
      }
      return;
    }
    if (plan.steps.empty() && !plan.startChecksumHolds) checkChecksum(plan.startList, newest);
    try {
      build(plan.newestList(), newest, record);
    } catch (const BuildError& e) {
      if (!listsWritten) throw;
      throw BuildError(newest + " is written, but the database was not built: " + e.what());
    }
  }

  enum class ListWrite { kWritten, kThere, kNotWritten };

  // Writes a step's list unless a file of its name is there. The same list
  // is left as it is; anything else of that name (another list of the same
  // day number, a FIFO, a link) is never replaced, and the database is
  // built all the same.
  ListWrite writeStepList(const ChainStep& step) {
    const std::string again = "; the database is built all the same, and the next run applies " +
                              step.diffName + " again";
    try {
      std::optional<std::string> there =
          readFileIfPresent(step.path, kMaxListFileBytes, Links::kRefuse);
      if (there == step.list) return ListWrite::kThere;
      if (there) {
        alert(step.path + " is there already and is not the list " + step.diffName +
              " makes, so it is not replaced (move it away if it is not the network's)" + again);
        return ListWrite::kNotWritten;
      }
    } catch (const BuildError& e) {
      alert(e.what() + std::string("; it is not replaced") + again);
      return ListWrite::kNotWritten;
    }
    try {
      writeFileAtomically(step.path, step.list);
      return ListWrite::kWritten;
    } catch (const BuildError& e) {
      alert(e.what() + again);
      return ListWrite::kNotWritten;
    }
  }

  // The record of the last build from the directory; none when there is no
  // record. One that is not a plain file is named, and the database built
  // again.
  std::optional<std::string> readBuildRecord(const std::string& path) {
    try {
      return readFileIfPresent(path, kBuildRecordBytes, Links::kRefuse);
    } catch (const BuildError& e) {
      alert(e.what() + std::string("; the database is built again"));
      return std::nullopt;
    }
  }

  // Of the lists --from wrote itself, the newest --keep stay (two weeks of
  // a weekly list by default) and its own older ones go; the lists this
  // run starts from and builds from always stay.
  void keepNewestLists(const ChainPlan& plan, const std::vector<WrittenList>& written) {
    const std::set<std::string> kept = {
        std::filesystem::path(plan.startPath).filename().string(),
        std::filesystem::path(plan.newestName()).filename().string()};
    std::vector<std::string> removed;
    try {
      removed = keepNewestWrittenLists(*o_.fromDirectory, written, o_.keep, kept);
    } catch (const BuildError& e) {
      warn(e.what() + std::string("; the lists quillbrn wrote are kept"));
      return;
    }
    if (removed.empty() || o_.quiet) return;
    std::string names;
    for (const std::string& path : removed) names += (names.empty() ? "" : ", ") + path;
    out_ << "quillbrn: removed " << names << " (quillbrn wrote "
         << (removed.size() == 1 ? "it" : "them") << "; it keeps the newest " << o_.keep
         << " it wrote)\n";
  }

  // The options that change the files built besides the filters, for the
  // record of a --from build: a database built without them is not up to
  // date for a run with them (and one recorded before they existed is
  // built once again, now with its telnet file).
  std::string choicesLine() const {
    std::string text;
    if (o_.filters.callersOnly) text += " --callers-only";
    if (!o_.telnetFile) text += " --no-telnet";
    if (o_.wide) text += " --wide";
    return "choices:" + (text.empty() ? std::string(" none") : text) + "\n";
  }

  // Without a telnet file of its own, the new data file must not be read
  // beside the telnet file of an earlier build in the same directory: that
  // one goes first, before anything of the new build is in place.
  static void removeOldTelnetFile(const std::filesystem::path& directory, const Layout& layout) {
    const std::filesystem::path old = directory / layout.telnetFileName;
    std::error_code ec;
    if (!std::filesystem::is_symlink(old, ec) && !std::filesystem::exists(old, ec)) return;
    if (!std::filesystem::remove(old, ec) && ec) {
      throw BuildError("cannot remove the old " + old.string() + " (--no-telnet): " + ec.message() +
                       "; nothing written");
    }
  }

  std::filesystem::path databaseDirectory() const {
    if (o_.installRoot) return std::filesystem::path(*o_.installRoot) / "current";
    return o_.outputDirectory.value_or(".");
  }

  // A list read into records: the reader's account and the fitter's.
  struct ReadList {
    NodeListContents contents;
    FitResult fit;
  };

  // Reads `text` into records, saying nothing yet. Each entry is fitted as
  // it is read, so only the records are held, and one outside the filters
  // is only counted; the notes are made only for -v, which prints them.
  ReadList readList(const std::string& text) const {
    ReadList read;
    FitResult& fit = read.fit;
    const FitNotes fitNotes = o_.verbose ? FitNotes::kMade : FitNotes::kCountsOnly;
    read.contents = readNodeList(
        text, o_.format,
        {[&](NodeEntry&& entry) { fitEntry(entry, o_.filters, fit, fitNotes, o_.layout()); },
         [&](const NodeEntry& entry) { return o_.filters.keeps(entry); }});
    fit.outsideFilters += read.contents.notWanted;
    return read;
  }

  // `record`, when given, is written beside the database once it is in
  // place, so a failed build never leaves a record of it.
  void build(const std::string& text, const std::string& listName, const std::string& record = "") {
    ReadList read = readList(text);
    build(read, text, listName, record);
  }

  // The rest of a build, from the list `read` from `text`.
  void build(ReadList& read, const std::string& text, const std::string& listName,
             const std::string& record = "") {
    const NodeListContents& contents = read.contents;
    FitResult& fit = read.fit;
    for (const BadLine& bad : contents.badLines) {
      if (!o_.quiet || o_.strict) {
        err_ << "quillbrn: " << listName << ":" << bad.lineNumber << ": " << bad.reason << "\n";
      }
    }
    if (o_.strict && !contents.badLines.empty()) {
      throw BuildError(std::to_string(contents.badLines.size()) +
                       (contents.badLines.size() == 1 ? " bad line" : " bad lines") + " in " +
                       listName + "; nothing written (--strict)");
    }
    if (fit.records.size() > static_cast<size_t>(o_.layout().recordCapacity)) {
      // The counts by zone, region and net need every entry: read again.
      throw BuildError(
          tooManyRecords(o_, readNodeList(text, o_.format).entries, fit.records.size()));
    }
    if (fit.records.empty()) {
      throw BuildError(std::string("no entries to write from ") + listName +
                       (o_.filters.any() ? " with these filters" : "") + "; nothing written");
    }
    std::vector<DatabaseFile> files = buildDatabaseFiles(fit.records, o_.layout());
    if (o_.telnetFile) files.push_back(telnetFile(fit.telnet, o_.layout()));
    std::string where;
    std::string keptInUse;
    std::filesystem::path written;
    if (lock_) {
      InstallResult installed = installDatabase(*lock_, files, now_);
      where = installed.directory.string() + " (now " + *o_.installRoot + "/current)";
      keptInUse = inUseText(installed.inUse);
      written = installed.directory;
    } else {
      std::string directory = o_.outputDirectory.value_or(".");
      if (!o_.telnetFile) removeOldTelnetFile(directory, o_.layout());
      writeDatabase(directory, files);
      // The other layout's files go once this build is in place: a door
      // that finds both reads the wide one, a whole database either way.
      removeLayoutFiles(directory, otherLayout(o_.layout()));
      where = directory == "." ? std::string(o_.layout().dataFileName) : directory;
      written = directory;
    }
    if (!record.empty()) {
      try {
        writeFileAtomically(written / kBuildRecordName, record);
      } catch (const BuildError& e) {
        warn(std::string(e.what()) + "; the database is built, but the next run builds it again");
      }
    }
    if (o_.verbose) {
      std::vector<FitNote> notes = fit.notes;
      if (o_.telnetFile) notes.insert(notes.end(), fit.telnetNotes.begin(), fit.telnetNotes.end());
      for (const BadLine& skipped : contents.skippedUnderBadNet) {
        notes.push_back({skipped.lineNumber, skipped.reason});
      }
      std::stable_sort(notes.begin(), notes.end(), [](const FitNote& a, const FitNote& b) {
        return a.lineNumber < b.lineNumber;
      });
      for (const FitNote& note : notes) {
        out_ << listName << ":" << note.lineNumber << ": " << note.text << "\n";
      }
    }
    if (!o_.quiet) {
      std::vector<std::string> lines =
          summaryLines(where, fit, contents.badLines.size(), contents.skippedUnderBadNet.size(),
                       o_.telnetFile, o_.layout());
      if (!keptInUse.empty()) lines.push_back(keptInUse);
      for (const std::string& line : lines) out_ << "quillbrn: " << line << "\n";
    } else if (!o_.classicChosen) {
      // Boards left out are news even under -q, until the sysop says the
      // classic database is meant (--classic) or builds a wide one.
      const std::string dropped = droppedLine(fit, o_.layout());
      if (!dropped.empty()) out_ << "quillbrn: " << dropped << "\n";
    }
  }

  // The record beside a database is a few lines; one larger is not its own.
  static constexpr size_t kBuildRecordBytes = 64 * 1024;

  const BuilderOptions& o_;
  std::ostream& out_;
  std::ostream& err_;
  std::time_t now_;
  std::optional<InstallLock> lock_;
};

}  // namespace

int runQuillbrn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::time_t now) {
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
    Build(options, out, err, now).run();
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

}  // namespace hrmd::quillbrn
