/*
 * Turns the counts a fit left behind into sentences for the sysop, an empty string meaning there
 * is nothing to say, which buildList tests before it prints under -q.
 */
#include "quillbrn/runs/layout_summary.h"

#include <vector>

#include "quillbrn/report/report_text.h"

namespace hrmd::quillbrn {

namespace {

// "a net above 999", "a net or node above 999 (net 2, node 1)".
std::string whichNumbers(const FitResult& fit, const std::string& largest) {
  struct Count {
    const char* name;
    int count;
  };
  // Needs at least one count above zero, which droppedLine makes sure of by returning early.
  std::vector<Count> counts;
  for (const Count& c : {Count{"zone", fit.zoneTooBig}, Count{"net", fit.netTooBig},
                         Count{"node", fit.nodeTooBig}}) {
    if (c.count > 0) counts.push_back(c);
  }
  // A lone kind gets no count of its own, since it would repeat the total droppedLine puts first.
  if (counts.size() == 1) return std::string("a ") + counts[0].name + " above " + largest;
  std::string names;
  std::string each;
  for (size_t i = 0; i < counts.size(); ++i) {
    // Three kinds read "zone, net or node", two read "net or node".
    names += (i == 0 ? "" : i + 1 == counts.size() ? " or " : ", ") + std::string(counts[i].name);
    each +=
        (i == 0 ? "" : ", ") + std::string(counts[i].name) + " " + std::to_string(counts[i].count);
  }
  return "a " + names + " above " + largest + " (" + each + ")";
}

}  // namespace

std::string droppedLine(const FitResult& fit, const Layout& layout) {
  const size_t dropped = static_cast<size_t>(fit.zoneTooBig) + static_cast<size_t>(fit.netTooBig) +
                         static_cast<size_t>(fit.nodeTooBig);
  if (dropped == 0) return "";
  // recordCount holds just the entries that fitted, so 3 dropped and 8 fitted give "3 of 11".
  const size_t of = dropped + fit.recordCount;
  const std::string largest = std::to_string(layout.largestNumber);
  const std::string which = whichNumbers(fit, largest);
  // The plural follows the total, not the dropped: "1 of 1 entry", but "1 of 5 entries".
  const std::string start = std::to_string(dropped) + " of " + std::to_string(of) +
                            (of == 1 ? " entry" : " entries") + " skipped with " + which + ": ";
  // A wide build is not told to use --wide, which could not help it.
  if (layout.wide()) {
    return start + "a node list numbers zones, nets and nodes 0 to " + largest + " only";
  }
  return start + "a classic database holds nets and nodes 0 to " + largest +
         " only; --wide keeps every one";
}

std::string zonesLine(const FitResult& fit, const Layout& layout) {
  if (layout.wide() || fit.zones.size() < 2) return "";
  std::vector<std::string> zones;
  for (const auto& [zone, count] : fit.zones) zones.push_back(std::to_string(zone));
  return "the records are of " + std::to_string(fit.zones.size()) + " zones (" +
         listedWithMore(zones, 15) +
         "), which a classic database does not show: boards of the same net and node in two "
         "zones look alike on the screen; --wide shows each board's zone";
}

}  // namespace hrmd::quillbrn
