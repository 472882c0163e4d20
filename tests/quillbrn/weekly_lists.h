// A fictional network's weekly node lists across a year's end, and the
// difference files between them, for tests of archives and of --from.
#pragma once

#include <string>
#include <vector>

#include "quillbrn/list_writer.h"

namespace hrmd::testing {

struct Week {
  const char* date;
  const char* day;
};

// Weeks 0 to 3: day numbers 352, 359, 001, 008.
inline const Week kWeeks[] = {{"Friday, December 18, 2026", "352"},
                              {"Friday, December 25, 2026", "359"},
                              {"Friday, January 1, 2027", "001"},
                              {"Friday, January 8, 2027", "008"}};

inline std::string weekTitle(const std::string& date, const std::string& day) {
  return ";A Harrow Test Nodelist for " + date + " -- Day number " + day;
}

// Week `w` lists a host and w + 2 nodes; node 1 moves each week.
inline std::string weekList(int w) {
  std::string body = ";S Fictional boards for tests\r\n";
  body += "Host,124,Big_D_Net,Dallas_TX,Ann_Example,999-555-0100,9600,\r\n";
  body += ",1,Anvil,Town_" + std::to_string(w) + ",Bo_Example,999-555-0101,9600,\r\n";
  for (int node = 2; node <= w + 2; ++node) {
    body += "," + std::to_string(node) + ",Board_" + std::to_string(node) +
            ",Conway_AR,Cy_Example," + "999-555-01" + std::to_string(10 + node) + ",2400,\r\n";
  }
  return checkedNodeList(weekTitle(kWeeks[w].date, kWeeks[w].day), body);
}

inline std::vector<std::string> listLines(const std::string& list) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(list.substr(at, end - at));
  }
  return lines;
}

// The difference file that turns `oldList` into `newList`: the common
// lines after the first are copied, the rest deleted and added.
inline std::string diffBetween(const std::string& oldList, const std::string& newList) {
  std::vector<std::string> before = listLines(oldList);
  std::vector<std::string> after = listLines(newList);
  size_t same = 1;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  std::string diff = before[0] + "\r\nD1\r\nA1\r\n" + after[0] + "\r\n";
  if (same > 1) diff += "C" + std::to_string(same - 1) + "\r\n";
  if (before.size() > same) diff += "D" + std::to_string(before.size() - same) + "\r\n";
  if (after.size() > same) {
    diff += "A" + std::to_string(after.size() - same) + "\r\n";
    for (size_t i = same; i < after.size(); ++i) diff += after[i] + "\r\n";
  }
  return diff + "\x1a";
}

inline std::string weekDiff(int w) {
  return diffBetween(weekList(w - 1), weekList(w));
}

inline std::string firstLine(const std::string& list) {
  return list.substr(0, list.find("\r\n"));
}

// The five digits the first line states.
inline std::string statedSum(const std::string& list) {
  std::string line = firstLine(list);
  return line.substr(line.size() - 5);
}

}  // namespace hrmd::testing
