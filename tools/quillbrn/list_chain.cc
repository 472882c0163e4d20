#include "quillbrn/list_chain.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "quillbrn/archive_reader.h"
#include "quillbrn/build_error.h"
#include "quillbrn/node_diff.h"
#include "quillbrn/node_list_checksum.h"
#include "quillbrn/node_list_reader.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// A plain list is classified from this much of its start.
constexpr size_t kHeadBytes = 64 * 1024;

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

// A difference file's second line is its first command; a list's is a
// comment or an entry.
bool isDifference(std::string_view text) {
  std::vector<std::string_view> lines = splitListLines(text);
  return lines.size() > 1 && isDiffCommand(lines[1]);
}

std::string shown(std::string_view line) {
  constexpr size_t kShown = 100;
  std::string text(line.substr(0, kShown));
  if (line.size() > kShown) text += "...";
  return "'" + text + "'";
}

std::string namesText(const std::vector<std::string>& names) {
  constexpr size_t kShown = 10;
  std::string text;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  if (names.size() > kShown) text += ", and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

std::string firstLineOf(std::string_view text) {
  std::vector<std::string_view> lines = splitListLines(text);
  return lines.empty() ? std::string() : std::string(lines[0]);
}

struct Candidate {
  const ChainInput* input = nullptr;
  std::string firstLine;
  std::optional<ListDate> date;
  std::string title;
  bool used = false;
};

class Planner {
 public:
  Planner(const std::vector<ChainInput>& inputs, const ListLoader& load,
          const std::string& directory)
      : load_(load), directory_(directory) {
    for (const ChainInput& input : inputs) classify(input);
  }

  ChainPlan plan() {
    if (!chooseStart()) return std::move(plan_);
    runChain();
    reportLeftOver();
    return std::move(plan_);
  }

 private:
  void note(const std::string& text, bool warning) { plan_.notes.push_back({text, warning}); }

  void classify(const ChainInput& input) {
    if (!input.error.empty()) {
      note(input.error + "; skipped", true);
      return;
    }
    Candidate c;
    c.input = &input;
    c.firstLine = firstLineOf(input.text);
    if (c.firstLine.empty() && splitListLines(input.text).empty()) {
      note("skipped " + input.name + ": it is empty", true);
      return;
    }
    c.date = listDate(c.firstLine);
    c.title = titleOf(c.firstLine);
    (isDifference(input.text) ? diffs_ : lists_).push_back(std::move(c));
  }

  // The newest list whose checksum holds; a newer one that fails it is
  // passed over with a warning. When none holds, the newest, and the build
  // warns about its checksum as for any list.
  bool chooseStart() {
    std::vector<Candidate*> dated;
    for (Candidate& c : lists_) {
      if (c.date) {
        dated.push_back(&c);
      } else {
        note("skipped " + c.input->name + ": its first line states no date, so quillbrn cannot " +
                 "tell how new it is",
             true);
      }
    }
    if (dated.empty()) {
      plan_.failure = "no node list in " + directory_ + " states its date on its first line" +
                      (lists_.empty() ? " (there is none)" : "") + "; nothing to build from";
      return false;
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Candidate* a, const Candidate* b) {
      return a->date->day > b->date->day;
    });
    std::vector<std::pair<Candidate*, ChecksumCheck>> failed;
    std::string fallbackText;
    for (Candidate* c : dated) {
      std::string text;
      try {
        text = c->input->whole ? c->input->text : load_(*c->input);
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
        plan_.failure = "no node list in " + directory_ + " could be read; nothing to build from";
        return false;
      }
      setStart(*failed.front().first, std::move(fallbackText), false);
      return true;
    }
    for (const auto& [c, check] : failed) {
      note("skipped " + c->input->name + ": " +
               (check.stated ? "its first line states " + checksumText(*check.stated) +
                                   " but its checksum is " + checksumText(check.computed)
                             : std::string("its first line states no checksum")) +
               "; started from " + plan_.startName + " instead",
           true);
    }
    return true;
  }

  void setStart(const Candidate& c, std::string text, bool checksumHolds) {
    start_ = &c;
    plan_.startName = c.input->name;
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
        const std::string& name = d->input->name;
        DiffOutcome outcome = applyNodeDiff(plan_.newestList(), d->input->text, endName, name);
        if (!outcome.ok) {
          failures.push_back("skipped " + name + ": " + outcome.failure);
          continue;
        }
        if (step && outcome.newList == step->list) {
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
        std::string firstLine = firstLineOf(outcome.newList);
        std::string listName = newListName(firstLine, d->input->innerName);
        if (listName.empty()) {
          failures.push_back("skipped " + name +
                             ": the list it makes has no day number to name it NODELIST.nnn");
          continue;
        }
        std::optional<ListDate> date = listDate(firstLine);
        std::string path = (fs::path(directory_) / listName).string();
        step = ChainStep{name, listName, path, std::move(outcome.newList), date ? date->text : ""};
        stepDay_ = date ? date->day : endDay_;
      }
      if (!step) {
        for (const std::string& failure : failures) {
          note(failure + "; the database is built from " + endName, true);
        }
        stoppedAt_ = next.front()->input->name;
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
      const std::string& name = d.input->name;
      if (d.title != start_->title) {
        note("skipped " + name + ": it is for another list (" + shown(d.firstLine) + ")", false);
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
        note("skipped " + name + ": it continues a list that is not here (" + shown(d.firstLine) +
                 ")",
             true);
      }
    }
    if (older.size() == 1) {
      note("skipped " + older[0] + ": it continues a list older than " + plan_.startName, false);
    } else if (older.size() > 1) {
      note("skipped " + namesText(older) + ": they continue lists older than " + plan_.startName,
           false);
    }
  }

  const ListLoader& load_;
  const std::string& directory_;
  std::vector<Candidate> lists_;
  std::vector<Candidate> diffs_;
  const Candidate* start_ = nullptr;
  std::string endFirstLine_;
  int endDay_ = 0;
  int stepDay_ = 0;
  std::string stoppedAt_;
  ChainPlan plan_;
};

std::string readHead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError("cannot read " + path + ": " + std::strerror(errno));
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// The first two lines: enough to date and classify a list.
std::string headLines(const std::string& text) {
  size_t end = text.find('\n');
  if (end != std::string::npos) end = text.find('\n', end + 1);
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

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

ChainPlan planChain(const std::vector<ChainInput>& inputs, const ListLoader& load,
                    const std::string& directory) {
  return Planner(inputs, load, directory).plan();
}

std::vector<ChainInput> scanListDirectory(const std::string& directory) {
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) {
    throw BuildError("cannot read " + directory + ": " +
                     (ec ? ec.message() : std::string("it is not a directory")));
  }
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
    std::string name = entry.path().filename().string();
    if (isListMemberName(name) && entry.is_regular_file(ec)) names.push_back(name);
  }
  if (ec) throw BuildError("cannot read " + directory + ": " + ec.message());
  std::sort(names.begin(), names.end());
  std::vector<ChainInput> inputs;
  for (const std::string& name : names) {
    ChainInput input;
    input.path = (fs::path(directory) / name).string();
    input.name = input.path;
    input.innerName = name;
    try {
      std::string head = readHead(input.path);
      if (head.size() < kHeadBytes && !looksPacked(head)) {
        input.text = std::move(head);
      } else if (!looksPacked(head) && !isDifference(head)) {
        input.text = headLines(head);
        input.whole = false;
      } else {
        ListFile file = readListFile(input.path);
        input.name = file.name();
        input.innerName = file.innerName();
        input.text = std::move(file.contents);
        if (!isDifference(input.text)) {
          input.text = headLines(input.text);
          input.whole = false;
        }
      }
    } catch (const BuildError& e) {
      input.error = e.what();
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::string loadWholeList(const ChainInput& input) {
  return readListFile(input.path).contents;
}

}  // namespace hrmd::quillbrn
