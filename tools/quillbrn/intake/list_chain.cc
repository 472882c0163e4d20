#include "quillbrn/intake/list_chain.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/list_recognition.h"
#include "quillbrn/intake/node_diff.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "text/decimal_number.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

const std::regex& datePattern() {
  static const std::regex pattern(
      "(?:(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday),? +)?"
      "(January|February|March|April|May|June|July|August|September|October|November|December)"
      " +([0-9]{1,2}), *([0-9]{4})");
  return pattern;
}

bool isDiffCommand(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'A' || line[0] == 'C' || line[0] == 'D') &&
         allDigits(line.substr(1));
}

// First lines are cut short in messages so a damaged file cannot flood them.
constexpr size_t kLineShown = 100;

// Past this many, the difference files older than the start, or already
// applied, are counted.
constexpr size_t kNamesShown = 10;

std::string firstLineOf(std::string_view text) {
  std::string_view first;
  ListLines(text).next(first);
  return std::string(first);
}

// The first line of the list a difference file makes, where its commands
// give it before they copy anything: every network's difference files
// begin "D1", "A1" and the new first line. None for one that begins
// otherwise.
std::optional<std::string> madeFirstLine(std::string_view diff) {
  ListLines lines(diff);
  std::string_view line;
  if (!lines.next(line)) return std::nullopt;  // the old list's first line
  while (lines.next(line) && isDiffCommand(line)) {
    if (line[0] == 'D') continue;
    if (line[0] == 'A' && line != "A0" && lines.next(line)) return std::string(line);
    break;
  }
  return std::nullopt;
}

std::string marginText() {
  return std::to_string(kFutureMarginDays / 7) + " weeks after today";
}

struct Candidate {
  ChainInput input;
  std::string firstLine;
  std::optional<ListDate> date;
  std::string title;
  bool used = false;
};

class Planner {
 public:
  Planner(const ChainFiles& files, const std::string& directory, const NoteSink& tell,
          const ChainRules& rules)
      : files_(files), directory_(directory), tell_(tell), rules_(rules) {}

  ChainPlan plan() {
    for (const std::string& path : files_.paths()) classify(path);
    chooseStart();
    runChain();
    reportLeftOver();
    return std::move(plan_);
  }

 private:
  void note(const std::string& text, bool warning) { tell_({text, warning}); }

  // A file that cannot be read is passed over: the others may still make
  // a database.
  void classify(const std::string& path) {
    Candidate c;
    try {
      c.input = files_.read(path);
    } catch (const BuildError& e) {
      note(std::string(e.what()) + "; skipped", true);
      return;
    }
    if (!c.input.isList) return;
    c.firstLine = firstLineOf(c.input.text);
    std::string_view line;
    if (c.firstLine.empty() && !ListLines(c.input.text).next(line)) {
      note("skipped " + c.input.name + ": it is empty", true);
      return;
    }
    c.date = listDate(c.firstLine);
    c.title = listTitle(c.firstLine);
    const bool difference = isDifference(c.input.text);
    (difference ? diffs_ : lists_).push_back(std::move(c));
  }

  // The newest list of the database's network, dated no later than the
  // rules allow, whose checksum holds; a newer one that fails it is passed
  // over with a warning. When none holds, the newest, and the build warns
  // about its checksum as for any list. Each step throws BuildError when it
  // leaves no list to start from.
  void chooseStart() {
    if (lists_.empty()) throw BuildError(noFullList());
    startFromTheFirstWhoseChecksumHolds(listsOfTheDatabase(currentLists(datedLists())));
  }

  // The lists whose first line states their date, newest first.
  std::vector<Candidate*> datedLists() {
    std::vector<Candidate*> dated;
    for (Candidate& c : lists_) {
      if (c.date) {
        dated.push_back(&c);
      } else {
        note("skipped " + c.input.name + ": its first line states no date, so quillbrn cannot " +
                 "tell how new it is",
             true);
      }
    }
    if (dated.empty()) {
      throw BuildError("no node list in " + directory_ +
                       " states its date on its first line; nothing to build from");
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Candidate* a, const Candidate* b) {
      return a->date->day > b->date->day;
    });
    return dated;
  }

  // Those of `dated` dated no later than the rules allow, in their order.
  std::vector<Candidate*> currentLists(const std::vector<Candidate*>& dated) {
    std::vector<Candidate*> current;
    for (Candidate* c : dated) {
      if (c->date->day <= rules_.latestDay) {
        current.push_back(c);
      } else {
        note("skipped " + c->input.name + ": it is dated " + c->date->text + ", more than " +
                 marginText() + ", so quillbrn does not start from it",
             true);
      }
    }
    if (current.empty()) {
      throw BuildError("every node list in " + directory_ + " is dated more than " + marginText() +
                       "; nothing to build from");
    }
    return current;
  }

  // Those of `current` of the database's network. Another network's list,
  // even a newer one, never takes the place of the database's own: the
  // title the database was built from decides, or on a first build the
  // newest list's.
  std::vector<Candidate*> listsOfTheDatabase(const std::vector<Candidate*>& current) {
    const std::string title = rules_.title.empty() ? current.front()->title : rules_.title;
    std::vector<Candidate*> ours;
    for (Candidate* c : current) {
      if (c->title == title) {
        ours.push_back(c);
      } else if (rules_.title.empty()) {
        note("skipped " + c->input.name + ": it is another list (" +
                 quoted(c->firstLine, kLineShown) + ") than the newest, " +
                 current.front()->input.name,
             true);
      } else {
        note("skipped " + c->input.name + ": it is another list (" +
                 quoted(c->firstLine, kLineShown) + ") than the database's; " + rules_.titleRecord +
                 " says it is built from the lists of " + quoted(title, kLineShown),
             true);
      }
    }
    if (ours.empty()) {
      throw BuildError("no node list in " + directory_ + " is one of " + quoted(title, kLineShown) +
                       ", the lists the database is built from; nothing to build from (remove " +
                       rules_.titleRecord + " to build from another list)");
    }
    return ours;
  }

  // Starts from the first of `ours` whose checksum holds, and tells of the
  // newer ones passed over for theirs; with none that holds, from the
  // first that could be read. A list that cannot be read is skipped.
  void startFromTheFirstWhoseChecksumHolds(const std::vector<Candidate*>& ours) {
    std::vector<std::pair<Candidate*, ChecksumCheck>> failed;
    std::string fallbackText;
    for (Candidate* c : ours) {
      std::string text;
      try {
        text = c->input.whole ? c->input.text : files_.readWhole(c->input);
      } catch (const BuildError& e) {
        note(std::string(e.what()) + "; skipped", true);
        continue;
      }
      ChecksumCheck check = checkNodeList(text);
      if (check.matches()) {
        setStart(*c, std::move(text), true);
        break;
      }
      if (failed.empty()) fallbackText = text;
      failed.emplace_back(c, check);
    }
    if (!start_) {
      if (failed.empty()) {
        throw BuildError("no node list in " + directory_ + " could be read; nothing to build from");
      }
      setStart(*failed.front().first, std::move(fallbackText), false);
      return;
    }
    for (const auto& [c, check] : failed) {
      note("skipped " + c->input.name + ": " + checksumFailure(check) + "; started from " +
               plan_.startName + " instead",
           true);
    }
  }

  static std::string checksumFailure(const ChecksumCheck& check) {
    return check.stated ? "its first line states " + checksumText(*check.stated) +
                              " but its checksum is " + checksumText(check.computed)
                        : std::string("its first line states no checksum");
  }

  // What the directory lacks, and which list its difference files need.
  std::string noFullList() const {
    const std::string text = "no full node list in " + directory_ + "; nothing to build from";
    const Candidate* oldest = nullptr;
    for (const Candidate& d : diffs_) {
      if (!oldest || (d.date && (!oldest->date || d.date->day < oldest->date->day))) oldest = &d;
    }
    // Lists are taken by their first line whatever their names, which the
    // sysop may not know.
    if (oldest == nullptr) {
      return "no full node list in " + directory_ + " (no file there begins " + kListHeaderText +
             " as a list does); nothing to build from";
    }
    const std::string list = oldest->date ? "the list of " + oldest->date->text
                                          : "the list " + quoted(oldest->firstLine, kLineShown);
    return text + " (" +
           (diffs_.size() == 1 ? oldest->input.name
                               : "the oldest difference file there, " + oldest->input.name + ",") +
           " continues " + list + ")";
  }

  void setStart(const Candidate& c, std::string text, bool checksumHolds) {
    start_ = &c;
    plan_.startPath = c.input.path;
    plan_.startName = c.input.name;
    plan_.startList = std::move(text);
    plan_.startDate = c.date->text;
    plan_.startChecksumHolds = checksumHolds;
    endFirstLine_ = c.firstLine;
    endDay_ = c.date->day;
    endDate_ = c.date->text;
  }

  // Each difference file whose first line is the latest list's first line
  // makes the next list; one that fails its checks stops the chain there.
  // A list that is not newer than the one it continues would take the
  // database back in time, and one dated past the rules would stay the
  // newest for good: both fail.
  void runChain() {
    for (;;) {
      std::vector<Candidate*> next;
      for (Candidate& d : diffs_) {
        if (!d.used && d.firstLine == endFirstLine_) next.push_back(&d);
      }
      if (next.empty()) return;
      const std::string endName = plan_.newestName();
      std::optional<ChainStep> step;
      std::vector<std::string> failures;
      for (Candidate* d : next) {
        d->used = true;
        const std::string& name = d->input.name;
        std::string newList;
        try {
          newList = applyNodeDiff(plan_.newestList(), d->input.text, endName, name);
        } catch (const BuildError& e) {
          failures.push_back("skipped " + name + ": " + e.what());
          continue;
        }
        std::string firstLine = firstLineOf(newList);
        std::optional<ListDate> date = listDate(firstLine);
        if (!date || date->day <= endDay_) {
          failures.push_back("skipped " + name + ": it leads backwards: the list it makes " +
                             (date ? "is dated " + date->text : std::string("states no date")) +
                             ", not after " + endName + ", the list of " + endDate_);
          continue;
        }
        if (date->day > rules_.latestDay) {
          failures.push_back("skipped " + name + ": the list it makes is dated " + date->text +
                             ", more than " + marginText());
          continue;
        }
        if (step && newList == step->list) {
          note("skipped " + name + ": the same as " + step->diffName, false);
          continue;
        }
        if (step) {
          // Which of two weeks' files is right is for the sysop to say.
          failures.push_back("skipped " + name + " and " + step->diffName + ": both continue " +
                             endName + " but make different lists; " + "remove the wrong one");
          step.reset();
          break;
        }
        std::string listName = newListName(firstLine, d->input.innerName);
        if (listName.empty()) {
          failures.push_back("skipped " + name +
                             ": the list it makes has no day number to name it NODELIST.nnn");
          continue;
        }
        std::string path = (fs::path(directory_) / listName).string();
        step = ChainStep{name, path, std::move(newList), date->text, date->day};
        stepDay_ = date->day;
      }
      if (!step) {
        for (const std::string& failure : failures) {
          note(failure + "; the database is built from " + endName, true);
        }
        stoppedAt_ = next.front()->input.name;
        return;
      }
      for (const std::string& failure : failures) note(failure, true);
      endFirstLine_ = firstLineOf(step->list);
      endDay_ = stepDay_;
      endDate_ = step->dateText;
      plan_.steps.push_back(std::move(*step));
    }
  }

  // The list of the directory that `diff` made, when it is there.
  const Candidate* listMadeBy(const Candidate& diff) const {
    std::optional<std::string> made = madeFirstLine(diff.input.text);
    if (!made) return nullptr;
    for (const Candidate& c : lists_) {
      if (c.firstLine == *made) return &c;
    }
    return nullptr;
  }

  void reportLeftOver() {
    std::vector<std::string> older;
    size_t applied = 0;
    for (const Candidate& d : diffs_) {
      if (d.used) continue;
      const std::string& name = d.input.name;
      if (d.title != start_->title) {
        note("skipped " + name + ": it is for another list (" + quoted(d.firstLine, kLineShown) +
                 ")",
             false);
      } else if (d.date && d.date->day < start_->date->day) {
        // The usual state of a directory a week after its list was made.
        const Candidate* made = listMadeBy(d);
        if (made == nullptr) {
          older.push_back(name);
        } else if (++applied <= kNamesShown) {
          note(name + " already applied (it made " + made->input.name + ")", false);
        }
      } else if (!stoppedAt_.empty()) {
        note("skipped " + name + ": not applied, as the chain stopped at " + stoppedAt_, false);
      } else if (d.date && d.date->day > endDay_) {
        note("skipped " + name + ": it continues the list of " + d.date->text +
                 ", which is not here (a week may be missing); the database is built from " +
                 plan_.newestName(),
             true);
      } else {
        note("skipped " + name + ": it continues a list that is not here (" +
                 quoted(d.firstLine, kLineShown) + ")",
             true);
      }
    }
    if (applied > kNamesShown) {
      note(
          "and " + std::to_string(applied - kNamesShown) + " more difference files already applied",
          false);
    }
    if (older.size() == 1) {
      note("skipped " + older[0] + ": it continues a list older than " + plan_.startName, false);
    } else if (older.size() > 1) {
      note("skipped " + listedWithMore(older, kNamesShown) + ": they continue lists older than " +
               plan_.startName,
           false);
    }
  }

  const ChainFiles& files_;
  const std::string& directory_;
  const NoteSink& tell_;
  const ChainRules& rules_;
  std::vector<Candidate> lists_;
  std::vector<Candidate> diffs_;
  const Candidate* start_ = nullptr;
  std::string endFirstLine_;
  int endDay_ = 0;
  std::string endDate_;
  int stepDay_ = 0;
  std::string stoppedAt_;
  ChainPlan plan_;
};

}  // namespace

std::optional<ListDate> listDate(std::string_view firstLine) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  std::string line(firstLine);
  std::smatch match;
  if (!std::regex_search(line, match, datePattern())) return std::nullopt;
  int month = 0;
  while (match[1].str() != kMonths[month]) ++month;
  // The pattern holds one or two digits of day and four of year.
  const int day = *readDecimal(match[2].str(), 99);
  if (day < 1 || day > 31) return std::nullopt;
  return ListDate{*readDecimal(match[3].str(), 9999) * 10000 + (month + 1) * 100 + day,
                  match[0].str()};
}

std::string listTitle(std::string_view firstLine) {
  std::string line(firstLine);
  std::smatch match;
  if (!std::regex_search(line, match, datePattern())) return line;
  return line.substr(0, static_cast<size_t>(match.position(0)));
}

int latestListDay(std::time_t now) {
  const std::time_t latest = now + std::time_t{kFutureMarginDays} * 24 * 3600;
  std::tm utc{};
  gmtime_r(&latest, &utc);
  return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

bool isDifference(std::string_view text) {
  ListLines lines(text);
  std::string_view line;
  return lines.next(line) && lines.next(line) && isDiffCommand(line);
}

ChainPlan planChain(const ChainFiles& files, const std::string& directory, const NoteSink& tell,
                    const ChainRules& rules) {
  return Planner(files, directory, tell, rules).plan();
}

}  // namespace hrmd::quillbrn
