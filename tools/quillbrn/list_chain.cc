#include "quillbrn/list_chain.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "quillbrn/build_error.h"
#include "quillbrn/list_lines.h"
#include "quillbrn/node_diff.h"
#include "quillbrn/node_list_checksum.h"
#include "quillbrn/report_text.h"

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

// The first line up to its date: the same for every list of one network.
std::string titleOf(const std::string& firstLine) {
  std::smatch match;
  if (!std::regex_search(firstLine, match, datePattern())) return firstLine;
  return firstLine.substr(0, static_cast<size_t>(match.position(0)));
}

bool isDiffCommand(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'A' || line[0] == 'C' || line[0] == 'D') &&
         std::all_of(line.begin() + 1, line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// First lines are cut short in messages so a damaged file cannot flood them.
constexpr size_t kLineShown = 100;

// Past this many, the difference files older than the start are counted.
constexpr size_t kNamesShown = 10;

std::string firstLineOf(std::string_view text) {
  std::string_view first;
  ListLines(text).next(first);
  return std::string(first);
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
  Planner(const ChainFiles& files, const std::string& directory, const NoteSink& tell)
      : files_(files), directory_(directory), tell_(tell) {}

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
    c.firstLine = firstLineOf(c.input.text);
    std::string_view line;
    if (c.firstLine.empty() && !ListLines(c.input.text).next(line)) {
      note("skipped " + c.input.name + ": it is empty", true);
      return;
    }
    c.date = listDate(c.firstLine);
    c.title = titleOf(c.firstLine);
    const bool difference = isDifference(c.input.text);
    (difference ? diffs_ : lists_).push_back(std::move(c));
  }

  // The newest list whose checksum holds; a newer one that fails it is
  // passed over with a warning. When none holds, the newest, and the build
  // warns about its checksum as for any list.
  void chooseStart() {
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
      throw BuildError("no node list in " + directory_ + " states its date on its first line" +
                       (lists_.empty() ? " (there is none)" : "") + "; nothing to build from");
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Candidate* a, const Candidate* b) {
      return a->date->day > b->date->day;
    });
    std::vector<std::pair<Candidate*, ChecksumCheck>> failed;
    std::string fallbackText;
    for (Candidate* c : dated) {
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
      note("skipped " + c->input.name + ": " +
               (check.stated ? "its first line states " + checksumText(*check.stated) +
                                   " but its checksum is " + checksumText(check.computed)
                             : std::string("its first line states no checksum")) +
               "; started from " + plan_.startName + " instead",
           true);
    }
  }

  void setStart(const Candidate& c, std::string text, bool checksumHolds) {
    start_ = &c;
    plan_.startName = c.input.name;
    plan_.startList = std::move(text);
    plan_.startDate = c.date->text;
    plan_.startChecksumHolds = checksumHolds;
    endFirstLine_ = c.firstLine;
    endDay_ = c.date->day;
  }

  // Each difference file whose first line is the latest list's first line
  // makes the next list; one that fails its checks stops the chain there.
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
        std::string firstLine = firstLineOf(newList);
        std::string listName = newListName(firstLine, d->input.innerName);
        if (listName.empty()) {
          failures.push_back("skipped " + name +
                             ": the list it makes has no day number to name it NODELIST.nnn");
          continue;
        }
        std::optional<ListDate> date = listDate(firstLine);
        std::string path = (fs::path(directory_) / listName).string();
        step = ChainStep{name, path, std::move(newList), date ? date->text : ""};
        stepDay_ = date ? date->day : endDay_;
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
      plan_.steps.push_back(std::move(*step));
    }
  }

  void reportLeftOver() {
    std::vector<std::string> older;
    for (const Candidate& d : diffs_) {
      if (d.used) continue;
      const std::string& name = d.input.name;
      if (d.title != start_->title) {
        note("skipped " + name + ": it is for another list (" + quoted(d.firstLine, kLineShown) +
                 ")",
             false);
      } else if (d.date && d.date->day < start_->date->day) {
        older.push_back(name);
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
  std::vector<Candidate> lists_;
  std::vector<Candidate> diffs_;
  const Candidate* start_ = nullptr;
  std::string endFirstLine_;
  int endDay_ = 0;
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
  int day = std::stoi(match[2].str());
  if (day < 1 || day > 31) return std::nullopt;
  return ListDate{std::stoi(match[3].str()) * 10000 + (month + 1) * 100 + day, match[0].str()};
}

bool isDifference(std::string_view text) {
  ListLines lines(text);
  std::string_view line;
  return lines.next(line) && lines.next(line) && isDiffCommand(line);
}

ChainPlan planChain(const ChainFiles& files, const std::string& directory, const NoteSink& tell) {
  return Planner(files, directory, tell).plan();
}

}  // namespace hrmd::quillbrn
