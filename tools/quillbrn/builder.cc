#include "quillbrn/builder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>

#include "nodedb/sort_key.h"
#include "quillbrn/archive_reader.h"
#include "quillbrn/build_error.h"
#include "quillbrn/build_record.h"
#include "quillbrn/builder_options.h"
#include "quillbrn/database_writer.h"
#include "quillbrn/directory_files.h"
#include "quillbrn/index_builder.h"
#include "quillbrn/list_chain.h"
#include "quillbrn/node_diff.h"
#include "quillbrn/node_list_checksum.h"
#include "quillbrn/node_list_reader.h"
#include "quillbrn/read_file.h"
#include "quillbrn/record_fitter.h"
#include "quillbrn/report_text.h"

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
    if (!f.keeps(e) || e.net > kLargestNumber || e.node > kLargestNumber) continue;
    ++zones[e.zone];
    ++regions[e.region];
    ++nets[e.net];
  }
  std::string text = std::to_string(records) + " entries to write" +
                     (f.any() ? " with these filters" : "") + ", more than the " +
                     std::to_string(kRecordCapacity) +
                     " a database can hold; choose part of the list";
  if (f.zones.empty() && zones.size() > 1) {
    text += " with --zone (zones: " + countsText(zones) + ")";
  } else if (f.regions.empty() && regions.size() > 1) {
    text += " with --region (regions: " + countsText(regions) + ")";
  } else {
    text += " with --net (nets: " + countsText(nets) + ")";
  }
  return text;
}

std::string summaryLine(const std::string& where, const FitResult& fit, size_t badLines,
                        size_t underBadNet) {
  std::string line =
      "quillbrn: " + std::to_string(fit.records.size()) + " records written to " + where + "; ";
  size_t skipped = fit.netTooBig + fit.nodeTooBig + badLines + underBadNet;
  if (skipped == 0) {
    line += "none skipped";
  } else {
    line += std::to_string(skipped) + " skipped (";
    std::string parts;
    auto add = [&](size_t n, const std::string& why) {
      if (n == 0) return;
      if (!parts.empty()) parts += ", ";
      parts += std::to_string(n) + " " + why;
    };
    add(fit.netTooBig, "net above 999");
    add(fit.nodeTooBig, "node above 999");
    add(badLines, badLines == 1 ? "bad line" : "bad lines");
    add(underBadNet, "under a rejected net line");
    line += parts + ")";
  }
  if (fit.outsideFilters > 0) {
    line += ", " + std::to_string(fit.outsideFilters) + " outside the filters";
  }
  auto byField = [&](const std::array<int, kFieldCount + 1>& counts, const std::string& what) {
    int total = 0;
    std::string parts;
    for (int f = 1; f <= kFieldCount; ++f) {
      if (counts[f] == 0) continue;
      total += counts[f];
      if (!parts.empty()) parts += ", ";
      parts += std::string(fieldName(f)) + " " + std::to_string(counts[f]);
    }
    if (total == 0) return "no fields " + what;
    return std::to_string(total) + (total == 1 ? " field " : " fields ") + what + " (" + parts +
           ")";
  };
  line += "; " + byField(fit.cutByField, "cut");
  int controls = 0;
  for (int c : fit.controlByField) controls += c;
  if (controls > 0)
    line += "; " + byField(fit.controlByField, "with control characters shown as '?'");
  return line;
}

// "; 1 older build in use by a door, left for a later install (ROOT/db-...)",
// or nothing when every older build could go.
std::string inUseText(const std::vector<std::filesystem::path>& inUse) {
  if (inUse.empty()) return "";
  std::string names;
  for (const std::filesystem::path& path : inUse) {
    names += (names.empty() ? "" : ", ") + path.string();
  }
  return "; " + std::to_string(inUse.size()) +
         (inUse.size() == 1 ? " older build in use by a door" : " older builds in use by doors") +
         ", left for a later install (" + names + ")";
}

class Build {
 public:
  Build(const BuilderOptions& options, std::ostream& out, std::ostream& err, std::time_t now)
      : o_(options), out_(out), err_(err), now_(now) {}

  // Throws BuildError when the database cannot be built.
  void run() {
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

  // Every build of a node list checks the value its first line states, so a
  // list edited by hand or damaged on its way is noticed.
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
    warn(mismatch + "; the list may have been edited or damaged");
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
    std::string firstLine(splitListLines(newList).front());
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
    writeFileAtomically(newPath, newList);
    if (!o_.quiet) {
      out_ << "quillbrn: " << newPath.string() << " written from " << oldName << " and "
           << diffFile.name() << " (checksum " << checksumText(checkNodeList(newList).computed)
           << " correct)\n";
    }
    try {
      build(newList, newPath.string());
    } catch (const BuildError& e) {
      throw BuildError(newPath.string() +
                       " is written, but the database was not built: " + e.what());
    }
  }

  // --from: the chain is planned in memory, each new list written into the
  // directory, and the database built from the newest unless the record
  // beside it says it was built from that list with these filters.
  void runFrom() {
    const std::string& directory = *o_.fromDirectory;
    // Warnings are shown at once and even with -q: the database stays
    // behind the newest files until the sysop sees to them. The other notes
    // follow the account of the chain.
    std::vector<std::string> remarks;
    ChainPlan plan = planChain(DirectoryFiles(directory), directory, [&](const ChainNote& note) {
      if (note.warning) {
        err_ << "quillbrn: warning: " << note.text << "\n";
      } else {
        remarks.push_back(note.text);
      }
    });
    // A list that cannot be written (a file area the BBS may not write) is
    // made again from the same files next time: the build goes on.
    bool listsWritten = !plan.steps.empty();
    for (const ChainStep& step : plan.steps) {
      try {
        writeListUnlessSame(step.path, step.list);
      } catch (const BuildError& e) {
        listsWritten = false;
        err_ << "quillbrn: warning: " << e.what()
             << "; the database is built all the same, and the next run applies " << step.diffName
             << " again\n";
      }
    }
    const std::string& newest = plan.newestName();
    if (!o_.quiet) {
      out_ << "quillbrn: started from " << plan.startName << ", the list of " << plan.startDate
           << "\n";
      for (const ChainStep& step : plan.steps) {
        out_ << "quillbrn: applied " << step.diffName << ": " << step.path << " written"
             << (step.dateText.empty() ? "" : ", the list of " + step.dateText) << " (checksum "
             << checksumText(checkNodeList(step.list).computed) << " correct)\n";
      }
      for (const std::string& remark : remarks) out_ << "quillbrn: " << remark << "\n";
    }
    std::string record = buildRecord(newest, plan.newestList(), o_.filters);
    std::filesystem::path database = databaseDirectory();
    if (upToDate(database, record)) {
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

  // A list already written by an earlier run is left as it is; one that is
  // not there, or cannot be read, is written.
  static void writeListUnlessSame(const std::string& path, const std::string& list) {
    try {
      if (readFile(path, kMaxListFileBytes, Links::kRefuse) == list) return;
    } catch (const BuildError&) {
    }
    writeFileAtomically(path, list);
  }

  std::filesystem::path databaseDirectory() const {
    if (o_.installRoot) return std::filesystem::path(*o_.installRoot) / "current";
    return o_.outputDirectory.value_or(".");
  }

  // A database without its data file or its record, or with a record that
  // cannot be read, is built again.
  static bool upToDate(const std::filesystem::path& database, const std::string& record) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(database / kDataFileName, ec)) return false;
    try {
      return sameBuild(
          readFile((database / kBuildRecordName).string(), kMaxListFileBytes, Links::kRefuse),
          record);
    } catch (const BuildError&) {
      return false;
    }
  }

  // `record`, when given, is written beside the database once it is in
  // place, so a failed build never leaves a record of it.
  void build(const std::string& text, const std::string& listName, const std::string& record = "") {
    NodeListContents contents = readNodeList(text, o_.format);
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
    FitResult fit = fitEntries(contents.entries, o_.filters);
    if (fit.records.size() > static_cast<size_t>(kRecordCapacity)) {
      throw BuildError(tooManyRecords(o_, contents.entries, fit.records.size()));
    }
    if (fit.records.empty()) {
      throw BuildError(std::string("no entries to write from ") + listName +
                       (o_.filters.any() ? " with these filters" : "") + "; nothing written");
    }
    std::vector<DatabaseFile> files = buildDatabaseFiles(fit.records);
    std::string where;
    std::string keptInUse;
    std::filesystem::path written;
    if (o_.installRoot) {
      InstallResult installed = installDatabase(*o_.installRoot, files, now_);
      where = installed.directory.string() + " (now " + *o_.installRoot + "/current)";
      keptInUse = inUseText(installed.inUse);
      written = installed.directory;
    } else {
      std::string directory = o_.outputDirectory.value_or(".");
      writeDatabase(directory, files);
      where = directory == "." ? kDataFileName : directory;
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
      out_ << summaryLine(where, fit, contents.badLines.size(), contents.skippedUnderBadNet.size())
           << keptInUse << "\n";
    }
  }

  const BuilderOptions& o_;
  std::ostream& out_;
  std::ostream& err_;
  std::time_t now_;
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
