// The lists of a directory and their chain: among the node lists and
// difference files the file echo has left there, the newest full list (by
// the date on its first line, so day numbers may wrap at the year's end)
// of the network the database is built from, and the difference files that
// continue it, each applied in turn with its checksum checked and leading
// forwards only, and what was left alone and why.
#pragma once

#include <ctime>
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

// The first line up to its date (";A FidoNet Nodelist for "): the same for
// every list of one network. The whole line when it states no date.
std::string listTitle(std::string_view firstLine);

// How far after today a list's date may be. A network dates its list for
// the Friday it is published, a few days after the file echo may bring
// it, and a BBS machine's clock may be some days wrong; a list dated
// further ahead is a mistake (a year of 2996) that would otherwise stay
// the newest list for good.
constexpr int kFutureMarginDays = 28;

// The latest date, as ListDate::day, that a list may state at `now`:
// kFutureMarginDays after today's date (UTC).
int latestListDay(std::time_t now);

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
  // False for a file that is neither a list nor a difference file, by its
  // name or its first line (list_recognition.h): a directory's other files
  // are passed over without a word.
  bool isList = true;
};

// The files the chain is planned from. Either read may throw BuildError
// for a file that cannot be read; the planner then skips that file with a
// warning and goes on with the others.
class ChainFiles {
 public:
  virtual ~ChainFiles() = default;
  // The files that may be lists or difference files, in the order they are
  // looked at.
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
  int day = 0;           // the same, as ListDate::day
};

struct ChainNote {
  std::string text;      // "skipped NODEDIFF.Z55: it continues a list older than ..."
  bool warning = false;  // the database stays behind the newest files until the sysop acts
};

// Receives each note as the planner makes it, so the notes made before a
// failure are told as well.
using NoteSink = std::function<void(const ChainNote&)>;

// What the chain keeps to.
struct ChainRules {
  int latestDay = 99991231;  // no list or step dated after this
  // The title of the list the database was built from (listTitle); when
  // set, only lists of this title are started from.
  std::string title;
  std::string titleRecord;  // the file that remembers it, for the messages
};

struct ChainPlan {
  std::string startPath;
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
// BuildError when there is no list to start from (none at all, none
// dated, none within `rules`), or when `files` cannot list the directory.
ChainPlan planChain(const ChainFiles& files, const std::string& directory, const NoteSink& tell,
                    const ChainRules& rules = {});

}  // namespace hrmd::quillbrn
