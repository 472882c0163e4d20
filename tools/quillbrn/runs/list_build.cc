#include "quillbrn/runs/list_build.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

#include "nodedb/sort_key.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/database/index_builder.h"
#include "quillbrn/database/install_layout.h"
#include "quillbrn/database/layout_files.h"
#include "quillbrn/database/telnet_file.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/build_record.h"
#include "quillbrn/runs/layout_summary.h"
#include "quillbrn/runs/probe_filter.h"
#include "quillbrn/runs/summary.h"

namespace hrmd::quillbrn {

namespace {

// A list of as many boards as a wide database holds is read.
static_assert(kListBoardsAtMost == static_cast<size_t>(kWideLayout.recordCapacity));

// The lines of `text`, a last one without its line end included. Counted
// in blocks of 255 bytes into a byte, which the compiler does many bytes at
// a step, where a count into a size_t widens each byte first.
size_t lineCount(const std::string& text) {
  size_t lines = 1;
  for (size_t at = 0; at < text.size(); at += 255) {
    const size_t end = std::min(text.size(), at + 255);
    unsigned char ends = 0;
    for (size_t i = at; i < end; ++i) ends += static_cast<unsigned char>(text[i] == '\n');
    lines += ends;
  }
  return lines;
}

// Without a telnet file of its own, the new data file must not be read
// beside the telnet file of an earlier build in the same directory: that
// one goes first, before anything of the new build is in place.
void removeOldTelnetFile(Directory& directory, const Layout& layout) {
  const std::string old(layout.telnetFileName);
  struct stat st {};
  if (directory.statusOf(old, st) != 0) return;
  const int err = S_ISDIR(st.st_mode) ? directory.removeDirectory(old) : directory.remove(old);
  if (err != 0 && err != ENOENT) {
    throw BuildError("cannot remove the old " + (directory.shownPath() / old).string() +
                     " (--no-telnet): " + std::strerror(err) + "; nothing written");
  }
}

// The bad lines are shown (with --strict even under -q), and refused with
// --strict; a list of no records or of more than a database holds is
// refused.
void checkRecords(const RunContext& run, const ReadList& read, const std::string& text,
                  const std::string& listName) {
  const BuilderOptions& o = run.options;
  const NodeListContents& contents = read.contents;
  for (const BadLine& bad : contents.badLines) {
    if (!o.quiet || o.strict) {
      run.err << "quillbrn: " << listName << ":" << bad.lineNumber << ": " << bad.reason << "\n";
    }
  }
  if (o.strict && !contents.badLines.empty()) {
    throw BuildError(std::to_string(contents.badLines.size()) +
                     (contents.badLines.size() == 1 ? " bad line" : " bad lines") + " in " +
                     listName + "; nothing written (--strict)");
  }
  const size_t records = read.fit.recordCount;
  if (records > static_cast<size_t>(o.layout().recordCapacity)) {
    // The counts by zone, region and net need every entry: read again.
    throw BuildError(tooManyRecords(o, readNodeList(text, o.format).entries, records));
  }
  if (records == 0) {
    // What the filters had to choose from needs every entry: read again.
    throw BuildError(noEntriesText(o, read.fit, readNodeList(text, o.format).entries, listName));
  }
}

// Where the files went, as the summary names it and as the record is put
// beside them.
struct Written {
  std::string where;
  std::vector<std::string> notes;  // the install's, after the summary
  std::unique_ptr<Directory> directory;
  std::string fileLines;  // for the build record
};

// The telnet file in pieces, a few thousand entries at a time.
DatabaseFile telnetFileInPieces(std::shared_ptr<const TelnetAddresses> addresses,
                                const Layout& layout) {
  constexpr size_t kEntriesPerPiece = 16384;
  return {std::string(layout.telnetFileName), "", [addresses](const auto& append) {
            std::string piece;
            for (size_t i = 0; i < addresses->size(); ++i) {
              piece += telnetEntry((*addresses)[i]);
              if ((i + 1) % kEntriesPerPiece == 0) {
                append(piece);
                piece.clear();
              }
            }
            if (!piece.empty()) append(piece);
          }};
}

// Each file's size and hash, for the build record, taken as its pieces go
// out to the disk: the files are never held whole.
std::shared_ptr<std::vector<WrittenFile>> measuredAsWritten(std::vector<DatabaseFile>& files) {
  auto written = std::make_shared<std::vector<WrittenFile>>();
  for (DatabaseFile& file : files) {
    written->push_back({file.name, file.contents.size(), contentHash(file.contents)});
    if (!file.pieces) continue;
    file.pieces = [inner = std::move(file.pieces), written,
                   at = written->size() - 1](const auto& append) {
      WrittenFile* measured = &(*written)[at];
      measured->size = 0;
      measured->hash = contentHash(std::string_view());
      inner([&](std::string_view piece) {
        measured->size += piece.size();
        measured->hash = contentHash(piece, measured->hash);
        append(piece);
      });
    };
  }
  return written;
}

// The records are taken from `fit`, which keeps its counts.
Written writeFiles(RunContext& run, FitResult& fit) {
  const BuilderOptions& o = run.options;
  std::vector<DatabaseFile> files = databaseFiles(std::move(fit.compact));
  if (o.telnetFile) {
    files.push_back(telnetFileInPieces(
        std::make_shared<const TelnetAddresses>(std::move(fit.telnet)), o.layout()));
  }
  if (!o.layout().extensionFileName.empty()) {
    files.push_back({std::string(o.layout().extensionFileName), std::move(fit.extension)});
  }
  const std::shared_ptr<std::vector<WrittenFile>> written = measuredAsWritten(files);
  if (run.lock) {
    InstallResult installed = installDatabase(run.disk, *run.lock, files, run.now);
    std::vector<std::string> notes = keptBuildLines(installed.kept);
    if (installed.rootOwner) notes.push_back(otherOwnerText(*o.installRoot, *installed.rootOwner));
    return {installed.directory.string() + " (now " + *o.installRoot + "/current)", notes,
            std::move(installed.build), fileLines(*written)};
  }
  const std::string path = o.outputDirectory.value_or(".");
  std::unique_ptr<Directory> directory;
  if (const int err = run.disk.openDirectory(path, Links::kFollow, directory); err != 0)
    throw BuildError("cannot write into " + path + ": " + std::strerror(err));
  if (!o.telnetFile) removeOldTelnetFile(*directory, o.layout());
  writeDatabase(*directory, files);
  // The other layout's files go once this build is in place: a door that
  // finds both reads the wide one, a whole database either way.
  const Layout& other = otherLayout(o.layout());
  const std::vector<std::string> removed = removeLayoutFiles(*directory, other);
  std::vector<std::string> notes;
  if (!removed.empty()) {
    notes.push_back("removed the " + counted(removed.size(), "file", "files") + " of the " +
                    std::string(other.name) + " database in " + path +
                    " (a door in a call there fails its next search: only --install is safe "
                    "under running doors)");
  }
  return {path == "." ? std::string(o.layout().dataFileName) : path, std::move(notes),
          std::move(directory), fileLines(*written)};
}

// -v: every note of the fitter and the reader, in the list's order.
void printNotes(const RunContext& run, const ReadList& read, const std::string& listName) {
  std::vector<FitNote> notes = read.fit.notes;
  if (run.options.telnetFile) {
    notes.insert(notes.end(), read.fit.telnetNotes.begin(), read.fit.telnetNotes.end());
  }
  for (const BadLine& skipped : read.contents.skippedUnderBadNet) {
    notes.push_back({skipped.lineNumber, skipped.reason});
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const FitNote& a, const FitNote& b) { return a.lineNumber < b.lineNumber; });
  for (const FitNote& note : notes) {
    run.out << listName << ":" << note.lineNumber << ": " << note.text << "\n";
  }
}

}  // namespace

ReadList readList(const RunContext& run, const std::string& text) {
  const BuilderOptions& o = run.options;
  ReadList read;
  FitResult& fit = read.fit;
  // The records are kept compactly, room made for one a line, as long as
  // the longest a record could be held in (room never used costs no
  // memory, and nothing is moved to new memory as it fills).
  fit.kept = RecordsKept::kCompact;
  const size_t lines = lineCount(text);
  const size_t room = std::min(lines, static_cast<size_t>(o.layout().recordCapacity));
  const Layout& layout = o.layout();
  fit.compact = std::make_shared<CompactRecords>(layout);
  fit.compact->reserve(room, room * static_cast<size_t>(layout.recordLength + layout.fieldCount));
  if (!layout.extensionFileName.empty()) fit.extension.reserve(room * kExtensionEntryLength);
  const FitNotes fitNotes = o.verbose ? FitNotes::kMade : FitNotes::kCountsOnly;
  AnsweredFilter answered(run);
  read.contents = readNodeList(text, o.format,
                               {[&](NodeEntry&& entry) {
                                  // The board's telnet address is known once its flags are read.
                                  if (answered.keeps(entry))
                                    fitEntry(entry, o.filters, fit, fitNotes, o.layout());
                                },
                                [&](const NodeEntry& entry) { return o.filters.keeps(entry); }});
  read.notAnswering = answered.dropped();
  fit.outsideFilters += read.contents.notWanted;
  return read;
}

// Every build of a node list checks the value its first line states, so a
// list edited by hand or damaged on its way is noticed, by cron too.
void checkChecksum(const RunContext& run, const std::string& text, const std::string& listName) {
  ChecksumCheck check = checkNodeList(text);
  if (!check.stated) {
    run.warn(listName + ": the first line states no checksum, so the list is not checked");
    return;
  }
  if (check.matches()) return;
  std::string mismatch = "checksum mismatch: the first line of " + listName + " states " +
                         checksumText(*check.stated) + " but the list's checksum is " +
                         checksumText(check.computed);
  if (run.options.strict) throw BuildError(mismatch + "; nothing written (--strict)");
  run.alert(mismatch + "; the list may have been edited or damaged");
}

void buildList(RunContext& run, const std::string& text, const std::string& listName,
               const std::string& record) {
  ReadList read = readList(run, text);
  buildList(run, read, text, listName, record);
}

void buildList(RunContext& run, ReadList& read, const std::string& text,
               const std::string& listName, const std::string& record) {
  const BuilderOptions& o = run.options;
  checkRecords(run, read, text, listName);
  const Written written = writeFiles(run, read.fit);
  if (!record.empty()) {
    try {
      writeFileAtomically(*written.directory, kBuildRecordName, record + written.fileLines,
                          Readers::kAll);
    } catch (const BuildError& e) {
      run.warn(std::string(e.what()) + "; the database is built, but the next run builds it again");
    }
  }
  if (o.verbose) printNotes(run, read, listName);
  if (o.quiet) {
    // Boards left out, and boards of several zones that look alike, are
    // news even under -q, until the sysop says the classic database is
    // meant (--classic) or builds a wide one.
    if (o.classicChosen) return;
    for (const std::string& line :
         {droppedLine(read.fit, o.layout()), zonesLine(read.fit, o.layout())}) {
      if (!line.empty()) run.out << "quillbrn: " << line << "\n";
    }
    return;
  }
  const NodeListContents& contents = read.contents;
  std::vector<std::string> lines =
      summaryLines(written.where, read.fit, contents.badLines.size(),
                   contents.skippedUnderBadNet.size(), o.telnetFile, o.layout());
  if (read.notAnswering > 0) {
    lines.push_back(answeredWithinLine(read.notAnswering, *o.answeredWithinDays));
  }
  // A list named on the command line (or the default one) is named here;
  // --from and --diff have told which lists they read.
  if (!o.fromDirectory && !o.diffFile) {
    lines.insert(lines.begin(), listReadLine(listName, text, o.format));
  }
  lines.insert(lines.end(), written.notes.begin(), written.notes.end());
  for (const std::string& line : lines) run.out << "quillbrn: " << line << "\n";
}

}  // namespace hrmd::quillbrn
