// The lists of a directory and their chain: among the node lists and
// difference files the file echo has left there, the newest full list (by
// the date on its first line, so day numbers may wrap at the year's end)
// and the difference files that continue it, each applied in turn with its
// checksum checked, and what was left alone and why.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::quillbrn {

// The date a first line states ("... for Friday, January 3, 1997 -- ...").
struct ListDate {
  int day = 0;       // 19970103: ordered as dates are
  std::string text;  // "Friday, January 3, 1997", as the line writes it
};
std::optional<ListDate> listDate(std::string_view firstLine);

// Whether `text` (a whole file, or its first two lines) is a difference
// file: its second line is an A, C or D command, where a list's is a
// comment or an entry.
bool isDifference(std::string_view text);

// One file of the directory as read.
struct ChainInput {
  std::string path;       // the file
  std::string name;       // names it in messages: "NODEDIFF.Z03(NODEDIFF.003)"
  std::string innerName;  // numbers the list a difference file makes
  std::string text;       // the whole file, or when !whole its first lines
  bool whole = true;
};

// The files the chain is planned from. Either read may throw BuildError
// for a file that cannot be read; the planner then skips that file with a
// warning and goes on with the others.
class ChainFiles {
 public:
  virtual ~ChainFiles() = default;
  // The NODELIST.* and NODEDIFF.* files, in the order they are looked at.
  virtual std::vector<std::string> paths() const = 0;
  // The file as far as the planner needs it: a difference file whole, a
  // full list at least its first two lines.
  virtual ChainInput read(const std::string& path) const = 0;
  // The whole text of a list `read` gave only in part.
  virtual std::string readWhole(const ChainInput& input) const = 0;
};

struct ChainStep {
  std::string diffName;  // the difference file applied
  std::string path;      // where the list it made goes: "DIR/NODELIST.003"
  std::string list;      // that list, lines ended by CR LF, then Ctrl-Z
  std::string dateText;  // its date
};

struct ChainNote {
  std::string text;      // "skipped NODEDIFF.Z55: it continues a list older than ..."
  bool warning = false;  // the database stays behind the newest files until the sysop acts
};

// Receives each note as the planner makes it, so the notes made before a
// failure are told as well.
using NoteSink = std::function<void(const ChainNote&)>;

struct ChainPlan {
  std::string startName;
  std::string startList;
  std::string startDate;
  bool startChecksumHolds = false;
  std::vector<ChainStep> steps;
  // The list to build from: the last step's, else the start.
  const std::string& newestList() const { return steps.empty() ? startList : steps.back().list; }
  const std::string& newestName() const { return steps.empty() ? startName : steps.back().path; }
};

// `directory` is where new lists go, and names it in messages. Throws
// BuildError when there is no list to start from, or when `files` cannot
// list the directory.
ChainPlan planChain(const ChainFiles& files, const std::string& directory, const NoteSink& tell);

}  // namespace hrmd::quillbrn
