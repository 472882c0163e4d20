/*
 * Turns the results of a build into sentences for the sysop, returning strings and printing
 * nothing. Counts by zone, region and net are gathered in ordered maps, so they are listed from
 * the lowest number up. An empty string from a helper means there is nothing to report, and
 * callers test for it before they add a line. userText, keptBuildLines and otherOwnerText also ask
 * the system for account names or the effective user id.
 */
#include "quillbrn/runs/summary.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "nodedb/layout.h"
#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/list_lines.h"
#include "quillbrn/list/node_flags.h"
#include "quillbrn/report/report_text.h"
#include "quillbrn/runs/country_codes.h"
#include "quillbrn/runs/layout_summary.h"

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

// "phone 3, city 1" for the fields with a count, of either layout.
std::string byFieldText(const std::array<int, kMaxFieldCount + 1>& counts, int& total) {
  // Set to 0 here, so a caller may pass one variable to several calls, as summaryLines does. With
  // phone 3 and city 1 it ends at 4.
  total = 0;
  std::string parts;
  for (int f = 1; f <= kMaxFieldCount; ++f) {
    if (counts[f] == 0) continue;
    total += counts[f];
    if (!parts.empty()) parts += ", ";
    parts += std::string(fieldName(f)) + " " + std::to_string(counts[f]);
  }
  return parts;
}

// "; --country 1 keeps 8052 phone numbers whole by dropping their country
// code" for the cut phone numbers that would fit without it, the codes
// that keep most first (three at most): "" when none would. Only a
// country's code is offered, and only for more than kHandful numbers: a
// list's 000 (an internet address) or an area code written first would
// cut the numbers of other boards, and a code that keeps two of thousands
// is not worth the sysop's while.
std::string countryHint(const std::map<std::string, int>& byCountry) {
  constexpr int kHandful = 5;
  std::vector<std::pair<int, std::string>> codes;
  for (const auto& [code, count] : byCountry) {
    if (count > kHandful && isCountryCode(code)) codes.emplace_back(count, code);
  }
  // The map hands the codes over in text order and the stable sort keeps that order among equal
  // counts, so the same counts give the same hint each time.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string hint;
  for (size_t i = 0; i < codes.size() && i < 3; ++i) {
    const auto& [count, code] = codes[i];
    // The first code alone carries the full wording: 8052 numbers under 1 and 120 under 44 give ";
    // --country 1 keeps 8052 phone numbers whole by dropping their country code, --country 44
    // keeps 120".
    hint += (i == 0 ? "; --country " : ", --country ") + code + " keeps " +
            (i == 0 ? counted(static_cast<size_t>(count), "phone number", "phone numbers") +
                          " whole by dropping their country code"
                    : std::to_string(count));
  }
  return hint;
}

}  // namespace

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string listDescription(std::string_view firstLine) {
  const std::optional<ListDate> date = listDate(firstLine);
  // The date is asked for first, so a sample list whose first line states none is not called a
  // sample either.
  if (!date) return "";
  // A sample built by mistake (an upgrade unpacked over the sysop's list,
  // a cron line left as the guide's first try) shows callers boards that
  // do not exist: the summary says so plainly.
  if (listTitle(firstLine) == kSampleListTitle) {
    return "the fictional sample list of " + date->text +
           " (its boards are invented; give quillbrn your network's node list for a database "
           "callers can use)";
  }
  return "the list of " + date->text;
}

std::string listReadLine(const std::string& name, std::string_view text, InputFormat format) {
  std::string line = "read " + name;
  if (format == InputFormat::kCsv) return line;
  std::string_view first;
  ListLines(text).next(first);
  const std::string description = listDescription(first);
  return description.empty() ? line : line + ", " + description;
}

std::string tooManyRecords(const BuilderOptions& o, const std::vector<NodeEntry>& entries,
                           size_t records) {
  std::map<int, int> zones;
  std::map<int, int> regions;
  std::map<int, int> nets;
  const EntryFilters& f = o.filters;
  for (const NodeEntry& e : entries) {
    const int largest = o.layout().largestNumber;
    // An entry that the filters or the layout's largest number leave out would not be written, so
    // counting it would make a choice look larger than it is.
    if (!f.keeps(e) || e.net > largest || e.node > largest) continue;
    if (o.wide && e.zone > largest) continue;
    if (f.callersOnly && isMailOnly(e.flags)) continue;
    ++zones[e.zone];
    ++regions[e.region];
    ++nets[e.net];
  }
  std::string text =
      std::to_string(records) + " entries to write" + (f.any() ? " with these filters" : "") +
      ", more than the " + std::to_string(o.layout().recordCapacity) +
      (o.wide ? " a wide database can hold" : " a database can hold") + "; choose part of the list";
  // The widest level that still divides the list is offered; one already filtered, or with a
  // single value left, is passed over. With --zone 1 given and regions 10 and 11 among the
  // entries, --region is named. The nets are the last resort, however many there are.
  if (f.zones.empty() && zones.size() > 1) {
    text += " with --zone (zones: " + countsText(zones) + ")";
  } else if (f.regions.empty() && regions.size() > 1) {
    text += " with --region (regions: " + countsText(regions) + ")";
  } else {
    text += " with --net (nets: " + countsText(nets) + ")";
  }
  // A wide database holds a list of today whole.
  if (!o.wide) text += ", or build a wide database (--wide), which holds 999,999";
  return text;
}

std::string noEntriesText(const BuilderOptions& o, const FitResult& fit,
                          const std::vector<NodeEntry>& entries, const std::string& listName) {
  std::string text = "no entries to write from " + listName +
                     (o.filters.any() ? " with these filters" : "") + "; nothing written";
  // Boards the layout could not hold explain the empty result by themselves, so they come before
  // any talk of filters.
  const std::string dropped = droppedLine(fit, o.layout());
  if (!dropped.empty()) return text + " (" + dropped + ")";
  if (entries.empty() || !o.filters.any()) return text;
  const EntryFilters& f = o.filters;
  // Filters are on, yet none by zone, region or net, which leaves --callers-only as the one that
  // took every entry.
  if (f.zones.empty() && f.regions.empty() && f.nets.empty()) {
    return text + " (every entry is flagged MO, which --callers-only leaves out)";
  }
  std::map<int, int> zones;
  std::map<int, int> nets;
  // Counts the whole list, unlike tooManyRecords, since here the filters kept nothing and the
  // sysop needs to see which other values exist.
  for (const NodeEntry& e : entries) {
    ++zones[e.zone];
    ++nets[e.net];
  }
  // A CSV list, or a node list without Zone lines, has zone 0 alone.
  if (zones.size() == 1 && zones.begin()->first == 0) {
    return text + " (the list's nets: " + countsText(nets) + ")";
  }
  text += " (the list's zones: " + countsText(zones);
  // The nets are added under --net alone, as the zones would not show why a net number matched
  // nothing.
  if (!f.nets.empty()) text += "; its nets: " + countsText(nets);
  return text + ")";
}

std::vector<std::string> summaryLines(const std::string& where, const FitResult& fit,
                                      size_t badLines, size_t underBadNet, bool telnet,
                                      const Layout& layout) {
  std::vector<std::string> lines;
  lines.push_back(counted(fit.recordCount, "record", "records") + " written to " + where);
  const std::string dropped = droppedLine(fit, layout);
  if (!dropped.empty()) lines.push_back(dropped);
  const std::string zones = zonesLine(fit, layout);
  if (!zones.empty()) lines.push_back(zones);
  if (badLines > 0) lines.push_back(counted(badLines, "bad line", "bad lines") + " skipped");
  if (underBadNet > 0) {
    lines.push_back(counted(underBadNet, "entry", "entries") +
                    " skipped under a rejected net line");
  }
  if (fit.outsideFilters > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.outsideFilters), "entry", "entries") +
                    " outside the filters");
  }
  if (fit.mailOnly > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.mailOnly), "entry", "entries") +
                    " flagged MO left out (--callers-only)");
  }
  int total = 0;
  std::string parts = byFieldText(fit.cutByField, total);
  if (total > 0) {
    lines.push_back(counted(static_cast<size_t>(total), "field", "fields") + " cut (" + parts +
                    ")" + countryHint(fit.cutPhonesByCountry));
  }
  parts = byFieldText(fit.controlByField, total);
  if (total > 0) {
    lines.push_back(counted(static_cast<size_t>(total), "field", "fields") +
                    " with control characters shown as '?' (" + parts + ")");
  }
  if (telnet && fit.withTelnet > 0) {
    lines.push_back(counted(static_cast<size_t>(fit.withTelnet), "record", "records") +
                    " with a telnet address");
  }
  return lines;
}

std::string userText(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  const std::string number = "uid " + std::to_string(uid);
  // A failed lookup, such as an entry too large for the buffer, returns non-zero; an unknown uid
  // returns 0 with `found` null. Both fall back to the number.
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
    return number;
  // pw_name points into `buffer`, which ends with this function, so the name is copied into the
  // returned string.
  return std::string("user ") + found->pw_name + " (" + number + ")";
}

std::vector<std::string> keptBuildLines(const std::vector<KeptBuild>& kept) {
  std::vector<std::string> lines;
  std::string held;
  std::string stuck;
  std::string others;
  size_t heldCount = 0;
  size_t othersCount = 0;
  // Each build falls into one of three groups by its `err`: in use, another user's, or stuck. The
  // first two end their turn with `continue`, which the count of stuck builds below relies on.
  for (const KeptBuild& build : kept) {
    if (build.err == EWOULDBLOCK) {
      held += (held.empty() ? "" : ", ") + build.path.string();
      ++heldCount;
      continue;
    }
    if (build.err == KeptBuild::kAnotherUsers) {
      others += (others.empty() ? "" : "; ") + build.path.string() + " belongs to " +
                userText(build.owner) + ", who can remove it";
      ++othersCount;
      continue;
    }
    stuck += (stuck.empty() ? "" : ", ") + build.path.string() + ": " + std::strerror(build.err);
    // The owner is named just for a refusal of permission, and when it is someone else: for
    // another kind of error, knowing the owner would not explain the failure.
    if ((build.err == EACCES || build.err == EPERM) && build.owner != ::geteuid()) {
      stuck += ", it belongs to " + userText(build.owner) + ", who can remove it";
    }
  }
  if (heldCount > 0) {
    lines.push_back(
        std::to_string(heldCount) +
        (heldCount == 1 ? " older build in use by a door" : " older builds in use by doors") +
        ", left for a later install (" + held + ")");
  }
  if (othersCount > 0) {
    lines.push_back(counted(othersCount, "older build", "older builds") +
                    (othersCount == 1 ? " of another user left as it is: "
                                      : " of other users left as they are: ") +
                    others);
  }
  // Whatever is in neither of the other groups: 4 kept, 2 held and 1 of another user leave 1
  // stuck. The subtraction cannot go below 0, as no build is counted twice.
  const size_t stuckCount = kept.size() - heldCount - othersCount;
  if (stuckCount > 0) {
    lines.push_back(counted(stuckCount, "older build", "older builds") + " could not be removed (" +
                    stuck + ")");
  }
  return lines;
}

std::string otherOwnerText(const std::string& root, uid_t owner) {
  const uid_t self = ::geteuid();
  std::string text = root + " belongs to " + userText(owner) + " and this build to " +
                     userText(self) + ", readable by all";
  // Root as owner gets no such advice, as file permissions do not stop it from removing another
  // user's build.
  if (owner != 0) {
    text +=
        "; an install run as " + userText(owner) + " cannot remove it: run quillbrn as that user";
  }
  return text;
}

}  // namespace hrmd::quillbrn
