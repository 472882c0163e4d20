#include "quillbrn/builder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "nodedb/sort_key.h"
#include "quillbrn/build_error.h"
#include "quillbrn/command_line.h"
#include "quillbrn/database_writer.h"
#include "quillbrn/index_builder.h"
#include "quillbrn/node_diff.h"
#include "quillbrn/node_list_checksum.h"
#include "quillbrn/node_list_reader.h"
#include "quillbrn/record_fitter.h"

namespace hrmd::quillbrn {

namespace {

const char* const kFieldNames[kFieldCount + 1] = {"",     "net",      "node",  "phone",    "baud",
                                                  "city", "BBS name", "sysop", "last name"};

std::string readWholeFile(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    throw BuildError("cannot read " + name + ": " + std::strerror(EISDIR));
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw BuildError("cannot read " + name + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw BuildError("cannot read " + name);
  return text.str();
}

// "1 (4120), 2 (3001)" for the values of one filter level, so the sysop sees
// which choices fit.
std::string countsText(const std::map<int, int>& counts) {
  constexpr int kShown = 15;
  std::string text;
  int shown = 0;
  for (const auto& [value, count] : counts) {
    if (shown == kShown) {
      text += ", and " + std::to_string(counts.size() - kShown) + " more";
      break;
    }
    if (shown++ > 0) text += ", ";
    text += std::to_string(value) + " (" + std::to_string(count) + ")";
  }
  return text;
}

std::string tooManyRecords(const Options& o, const std::vector<NodeEntry>& entries,
                           size_t records) {
  std::map<int, int> zones;
  std::map<int, int> regions;
  std::map<int, int> nets;
  const EntryFilters& f = o.filters;
  for (const NodeEntry& e : entries) {
    if ((!f.zones.empty() && !f.zones.count(e.zone)) ||
        (!f.regions.empty() && !f.regions.count(e.region)) ||
        (!f.nets.empty() && !f.nets.count(e.net)) || e.net > 999 || e.node > 999) {
      continue;
    }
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

std::string summaryLine(const std::string& where, const FitResult& fit, size_t badLines) {
  std::string line =
      "quillbrn: " + std::to_string(fit.records.size()) + " records written to " + where + "; ";
  size_t skipped = fit.netTooBig + fit.nodeTooBig + badLines;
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
      parts += std::string(kFieldNames[f]) + " " + std::to_string(counts[f]);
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

class Build {
 public:
  Build(const Options& options, std::ostream& out, std::ostream& err, std::time_t now)
      : o_(options), out_(out), err_(err), now_(now) {}

  int run() {
    if (o_.diffFile) return runDiff();
    std::string text = readWholeFile(o_.nodeList);
    if (o_.format == InputFormat::kNodeList) checkChecksum(text);
    return build(text, o_.nodeList);
  }

 private:
  void warn(const std::string& message) {
    if (!o_.quiet) err_ << "quillbrn: warning: " << message << "\n";
  }

  // Every build of a node list checks the value its first line states, so a
  // list edited by hand or damaged on its way is noticed.
  void checkChecksum(const std::string& text) {
    ChecksumCheck check = checkNodeList(text);
    if (!check.stated) {
      warn(o_.nodeList + ": the first line states no checksum, so the list is not checked");
      return;
    }
    if (check.matches()) return;
    std::string mismatch = "checksum mismatch: the first line of " + o_.nodeList + " states " +
                           checksumText(*check.stated) + " but the list's checksum is " +
                           checksumText(check.computed);
    if (o_.strict) throw BuildError(mismatch + "; nothing written (--strict)");
    warn(mismatch + "; the list may have been edited or damaged");
  }

  // --diff: the new list is made and checked in memory; only when every
  // check holds is it written beside the old list and built.
  int runDiff() {
    const std::string& oldName = o_.nodeList;
    std::string oldList = readWholeFile(oldName);
    std::string diff = readWholeFile(*o_.diffFile);
    DiffOutcome outcome = applyNodeDiff(oldList, diff, oldName, *o_.diffFile);
    const std::string untouched = "; " + oldName + " and the database are left as they were";
    if (!outcome.ok) throw BuildError(outcome.failure + untouched);
    std::string firstLine(splitListLines(outcome.newList).front());
    std::string name = newListName(firstLine, *o_.diffFile);
    if (name.empty()) {
      throw BuildError("the new list's first line has no day number to name it NODELIST.nnn" +
                       untouched);
    }
    std::filesystem::path oldPath(oldName);
    std::filesystem::path newPath = oldPath.parent_path() / name;
    std::error_code ec;
    if (std::filesystem::equivalent(oldPath, newPath, ec)) {
      throw BuildError("the new list would replace " + oldName + " itself" + untouched);
    }
    writeFileAtomically(newPath, outcome.newList);
    if (!o_.quiet) {
      out_ << "quillbrn: " << newPath.string() << " written from " << oldName << " and "
           << *o_.diffFile << " (checksum " << checksumText(checkNodeList(outcome.newList).computed)
           << " correct)\n";
    }
    try {
      return build(outcome.newList, newPath.string());
    } catch (const BuildError& e) {
      throw BuildError(newPath.string() +
                       " is written, but the database was not built: " + e.what());
    }
  }

  int build(const std::string& text, const std::string& listName) {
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
    if (o_.installRoot) {
      InstallResult installed = installDatabase(*o_.installRoot, files, now_);
      where = installed.directory.string() + " (now " + *o_.installRoot + "/current)";
    } else {
      std::string directory = o_.outputDirectory.value_or(".");
      writeDatabase(directory, files);
      where = directory == "." ? "HRMD.DAT" : directory;
    }
    if (o_.verbose) {
      for (const FitNote& note : fit.notes) {
        out_ << listName << ":" << note.lineNumber << ": " << note.text << "\n";
      }
    }
    if (!o_.quiet) out_ << summaryLine(where, fit, contents.badLines.size()) << "\n";
    return kExitBuilt;
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  std::time_t now_;
};

}  // namespace

int runQuillbrn(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                std::time_t now) {
  CommandLine line = parseCommandLine(args);
  if (!line.error.empty()) {
    err << "quillbrn: " << line.error << "\n";
    return kExitBadCommandLine;
  }
  if (line.options.help) {
    out << kHelpText;
    return kExitBuilt;
  }
  if (line.options.version) {
    out << kVersionText;
    return kExitBuilt;
  }
  try {
    return Build(line.options, out, err, now).run();
  } catch (const BuildError& e) {
    err << "quillbrn: " << e.what() << "\n";
    return kExitBuildFailed;
  } catch (const std::exception& e) {
    err << "quillbrn: " << e.what() << "\n";
    return kExitBuildFailed;
  }
}

}  // namespace hrmd::quillbrn
