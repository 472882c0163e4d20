// The texts a build reports: the summary it ends with, the refusal of a
// list too large for a database, the older builds an install kept.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/database/install_layout.h"
#include "quillbrn/list/node_entry.h"
#include "quillbrn/list/record_fitter.h"
#include "quillbrn/runs/builder_options.h"

namespace hrmd::quillbrn {

// "1 entry", "3 entries".
std::string counted(size_t n, const char* one, const char* many);

// The first line's title (listTitle) of the project's own fictional sample
// list, data/sample/SAMPLE.LST, by which a build knows it under any name.
constexpr char kSampleListTitle[] = ";A Harrowmeldine Sample Nodelist for ";

// What a list is, from its first line, as the summary names it: "the list
// of Friday, January 3, 1997"; for the sample, "the fictional sample list
// of ... (its boards are invented; ...)"; empty for a first line that
// states no date.
std::string listDescription(std::string_view firstLine);

// The summary's line naming the list a build read: "read NODELIST.BBS, the
// list of Friday, January 3, 1997", or "read nodes.csv" for a CSV list and
// one whose first line states no date.
std::string listReadLine(const std::string& name, std::string_view text, InputFormat format);

// Why `records` records are too many, with the counts by zone, region or
// net of `entries` that the filters keep, so the sysop sees which choice
// fits.
std::string tooManyRecords(const BuilderOptions& o, const std::vector<NodeEntry>& entries,
                           size_t records);

// Why a list gave no records to write, with what the sysop can choose
// from: "no entries to write from LIST with these filters; nothing written
// (the list's zones: 1 (1024), 2 (998))", its nets as well under --net
// (and a CSV list's nets alone, as it has no zones); or the line of the
// boards the layout could not hold, when that is why.
std::string noEntriesText(const BuilderOptions& o, const FitResult& fit,
                          const std::vector<NodeEntry>& entries, const std::string& listName);

// The summary a build ends with, one fact a line; a count of nothing is
// left out. `telnet`: the telnet file was written, so its addresses are
// counted.
// `layout` is the database's, whose numbers the boards skipped did not fit.
std::vector<std::string> summaryLines(const std::string& where, const FitResult& fit,
                                      size_t badLines, size_t underBadNet, bool telnet,
                                      const Layout& layout);

// The older builds an install kept, a line for those doors hold ("1 older
// build in use by a door, left for a later install (ROOT/db-...)") and one
// for those that could not be removed, each with its reason ("1 older
// build could not be removed (ROOT/db-...: Permission denied, it belongs
// to user root (uid 0), who can remove it)"); none when every one went.
std::vector<std::string> keptBuildLines(const std::vector<KeptBuild>& kept);

// "user sbbs (uid 1000)", or "uid 1000" for a uid with no name.
std::string userText(uid_t uid);

// The note of a build into a ROOT another user owns: "ROOT belongs to user
// sbbs (uid 1000) and this build to user root (uid 0), readable by all; an
// install run as user sbbs (uid 1000) cannot remove it: run quillbrn as
// that user".
std::string otherOwnerText(const std::string& root, uid_t owner);

}  // namespace hrmd::quillbrn
