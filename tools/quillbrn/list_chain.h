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

// One file of the directory as read.
struct ChainInput {
  std::string path;       // the file
  std::string name;       // names it in messages: "NODEDIFF.Z03(NODEDIFF.003)"
  std::string innerName;  // numbers the list a difference file makes
  std::string text;       // the whole file, or when !whole its first lines
  bool whole = true;
  std::string error;  // why it could not be read; the rest is then unset
};

// The whole text of a list read only in part; throws BuildError.
using ListLoader = std::function<std::string(const ChainInput&)>;

struct ChainStep {
  std::string diffName;  // the difference file applied
  std::string listName;  // the list it made: "NODELIST.003"
  std::string path;      // where it goes: the directory and listName
  std::string list;      // that list, lines ended by CR LF, then Ctrl-Z
  std::string dateText;  // its date
};

struct ChainNote {
  std::string text;      // "skipped NODEDIFF.Z55: it continues a list older than ..."
  bool warning = false;  // the database stays behind the newest files until the sysop acts
};

struct ChainPlan {
  // Why nothing can be built (no list to start from); the rest is then
  // unset but for the notes.
  std::string failure;
  std::string startName;
  std::string startList;
  std::string startDate;
  bool startChecksumHolds = false;
  std::vector<ChainStep> steps;
  std::vector<ChainNote> notes;
  // The list to build from: the last step's, else the start.
  const std::string& newestList() const { return steps.empty() ? startList : steps.back().list; }
  const std::string& newestName() const { return steps.empty() ? startName : steps.back().path; }
};

// `directory` is where new lists go, and names it in the failure.
ChainPlan planChain(const std::vector<ChainInput>& inputs, const ListLoader& load,
                    const std::string& directory);

// Every NODELIST.* and NODEDIFF.* file of `directory` (any case, plain or
// archived), by name. Difference files are kept whole; full lists keep only
// their first lines, so a directory of a year's lists costs little memory.
// A file that cannot be read comes back with its error. Throws BuildError
// when the directory cannot be read.
std::vector<ChainInput> scanListDirectory(const std::string& directory);

// The ListLoader for scanListDirectory's inputs: reads the file again.
std::string loadWholeList(const ChainInput& input);

}  // namespace hrmd::quillbrn
