#include "quillbrn/runs/summary.h"

#include <array>
#include <map>

#include "nodedb/sort_key.h"
#include "quillbrn/list/node_flags.h"
#include "quillbrn/report/report_text.h"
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

// "phone 3, city 1" for the fields with a count.
std::string byFieldText(const std::array<int, kFieldCount + 1>& counts, int& total) {
  total = 0;
  std::string parts;
  for (int f = 1; f <= kFieldCount; ++f) {
    if (counts[f] == 0) continue;
    total += counts[f];
    if (!parts.empty()) parts += ", ";
    parts += std::string(fieldName(f)) + " " + std::to_string(counts[f]);
  }
  return parts;
}

}  // namespace

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string tooManyRecords(const BuilderOptions& o, const std::vector<NodeEntry>& entries,
                           size_t records) {
  std::map<int, int> zones;
  std::map<int, int> regions;
  std::map<int, int> nets;
  const EntryFilters& f = o.filters;
  for (const NodeEntry& e : entries) {
    const int largest = o.layout().largestNumber;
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
  if (f.zones.empty() && zones.size() > 1) {
    text += " with --zone (zones: " + countsText(zones) + ")";
  } else if (f.regions.empty() && regions.size() > 1) {
    text += " with --region (regions: " + countsText(regions) + ")";
  } else {
    text += " with --net (nets: " + countsText(nets) + ")";
  }
  return text;
}

std::vector<std::string> summaryLines(const std::string& where, const FitResult& fit,
                                      size_t badLines, size_t underBadNet, bool telnet,
                                      const Layout& layout) {
  std::vector<std::string> lines;
  lines.push_back(counted(fit.records.size(), "record", "records") + " written to " + where);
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
                    ")");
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

std::string inUseText(const std::vector<std::filesystem::path>& inUse) {
  if (inUse.empty()) return "";
  std::string names;
  for (const std::filesystem::path& path : inUse) {
    names += (names.empty() ? "" : ", ") + path.string();
  }
  return std::to_string(inUse.size()) +
         (inUse.size() == 1 ? " older build in use by a door" : " older builds in use by doors") +
         ", left for a later install (" + names + ")";
}

}  // namespace hrmd::quillbrn
