// A generated node list of a large network's shape, for the builder's
// figures (make bench) and for the test that keeps the builder's files byte
// for byte as they were: about 35,000 lines in six zones, with regions,
// hosts, hubs, private, held and down nodes, flags, comment lines, nets and
// nodes above 999, CR LF line ends and a final Ctrl-Z; zone 1 makes some
// 8,300 records. Also the next week's list and the difference file that
// turns the one into the other. Every name, place and number is made up,
// and the same every time.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quillbrn/list_writer.h"

namespace hrmd::testing {

struct ShapedLists {
  std::string list;      // the list of day 359 (NODELIST.359), its checksum right
  std::string nextList;  // the next week's, day 001 (NODELIST.001)
  std::string diff;      // NODEDIFF.001: turns `list` into `nextList`
};

namespace shaped {

// Words the names are made of.
inline const char* const kSyllables[] = {"Ash",  "Bel", "Cor", "Dun", "Elm", "Fal", "Gar", "Hol",
                                         "Ivy",  "Jor", "Kel", "Lin", "Mar", "Nor", "Oak", "Pel",
                                         "Quin", "Ros", "Sel", "Tor", "Ulm", "Val", "Wex", "Yar"};
inline const char* const kEndings[] = {"ton", "ford", "wick", "dale", "more",
                                       "by",  "ham",  "ley",  "stead"};
inline const char* const kBoardWords[] = {"BBS",     "Board", "Exchange", "Online", "Connection",
                                          "Station", "Mail",  "Point",    "Link",   "Outpost"};
inline const char* const kStates[] = {"TX", "AR", "OK", "NM", "KS", "MO", "LA", "CO", "BC", "ON"};
inline const char* const kFirstNames[] = {"Ann", "Bo",  "Cy",  "Dee", "Eli", "Fay", "Gus", "Hal",
                                          "Ida", "Jo",  "Kip", "Lu",  "Max", "Ned", "Ora", "Pat",
                                          "Quy", "Rex", "Sue", "Ted", "Una", "Vic", "Wes", "Zed"};
inline const char* const kFlags[] = {"CM",  "XA",  "XW",  "V32B", "V42B", "V34", "ZYX", "MNP",
                                     "HST", "H16", "FAX", "VFC",  "XX",   "MO",  "LO",  "U"};

class Generator {
 public:
  Generator() : random_(35000) {}

  std::vector<std::string> body() {
    std::vector<std::string> lines;
    for (int i = 0; i < 44; ++i) {
      lines.push_back(i % 4 == 0 ? ";A" : ";A " + words(6 + below(6)));
    }
    // Zone number, its data lines and its regions, in the proportions of a
    // large network's list.
    const struct {
      int zone;
      int dataLines;
      int regions;
    } zones[] = {{1, 12300, 10}, {2, 18200, 35}, {3, 1020, 5},
                 {4, 770, 10},   {5, 140, 9},    {6, 1280, 7}};
    int regionNumber = 10;
    int netNumber = 100;
    for (const auto& z : zones) {
      lines.push_back(";S Zone " + std::to_string(z.zone));
      lines.push_back(dataLine("Zone", z.zone, z.zone));
      int left = z.dataLines - 1;
      for (int r = 0; r < z.regions; ++r, ++regionNumber) {
        const int share = r == z.regions - 1 ? left : left / (z.regions - r);
        left -= share;
        lines.push_back(";");
        lines.push_back(";S Region " + std::to_string(regionNumber) + " " + words(3));
        lines.push_back(dataLine("Region", regionNumber, z.zone));
        int inRegion = share - 1;
        for (int n = 0; n < 3 && inRegion > 0; ++n, --inRegion) {
          lines.push_back(nodeLine(z.zone));
        }
        while (inRegion > 0) {
          // About forty boards a net; a quarter of the nets of the big zones
          // are numbered past 999, as nets were in the largest lists.
          int size = std::min(inRegion, 15 + below(50));
          const int net = below(4) == 0 && z.dataLines > 5000 ? 1000 + below(4000) : netNumber++;
          lines.push_back(";S Net " + std::to_string(net));
          lines.push_back(dataLine("Host", net, z.zone));
          --size;
          --inRegion;
          for (; size > 0; --size, --inRegion) {
            if (below(200) == 0) lines.push_back(";E " + words(4));
            lines.push_back(nodeLine(z.zone));
          }
        }
      }
    }
    return lines;
  }

  // A board line with a fresh node number, for the boards that join.
  std::string nodeLine(int zone) {
    static const char* const kKeywords[] = {"Hub", "Pvt", "Hold", "Down"};
    const int roll = below(1000);
    const char* keyword = roll < 54    ? kKeywords[0]
                          : roll < 70  ? kKeywords[1]
                          : roll < 83  ? kKeywords[2]
                          : roll < 110 ? kKeywords[3]
                                       : "";
    // One node in twelve is numbered past 999.
    const int number = below(12) == 0 ? 1000 + below(9000) : 1 + below(900);
    return dataLine(keyword, number, zone);
  }

  // The line with another telephone number and flags: a board that moved.
  // (Each draw of the generator is a statement of its own: the operands of
  // one + are evaluated in an order the compiler chooses, which differs
  // between amd64 and arm64, and the list must be the same on both.)
  std::string changed(const std::string& line) {
    const size_t phone = nthComma(line, 5);
    if (phone == std::string::npos) return line + "," + pick(kFlags);
    const std::string number = phoneNumber(1);
    const std::string flag = pick(kFlags);
    return line.substr(0, phone + 1) + number + line.substr(nthComma(line, 6)) + "," + flag;
  }

  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

 private:
  template <typename T, size_t N>
  const char* pick(const T (&from)[N]) {
    return from[random_() % N];
  }

  std::string word() {
    std::string text = pick(kSyllables);
    return text + pick(kEndings);
  }

  std::string words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + word();
    return text;
  }

  std::string phoneNumber(int zone) {
    const std::string local = "555-0" + std::to_string(100 + below(900));
    if (zone == 1) return "1-9" + std::to_string(10 + below(90)) + "-" + local;
    const std::string country = std::to_string(zone * 10 + 1 + below(8));
    return country + "-" + std::to_string(1 + below(99)) + "-" + local;
  }

  std::string dataLine(const std::string& keyword, int number, int zone) {
    std::string line = keyword + "," + std::to_string(number) + ",";
    line += word();
    if (below(2)) line += "_" + word();
    if (below(3)) line += "_" + std::string(pick(kBoardWords));
    line += "," + word();
    if (zone == 1) line += "_" + std::string(pick(kStates));
    line += "," + std::string(pick(kFirstNames));
    line += "_" + word();
    line += "," + (keyword == "Pvt" ? std::string("-Unpublished-") : phoneNumber(zone));
    const int roll = below(1000);
    line += roll < 910 ? ",9600" : roll < 980 ? ",300" : roll < 996 ? ",2400" : ",1200";
    for (int f = 3 + below(4); f > 0; --f) line += "," + std::string(pick(kFlags));
    return line;
  }

  static size_t nthComma(const std::string& line, int n) {
    size_t at = std::string::npos;
    for (int i = 0; i < n; ++i) {
      at = line.find(',', at == std::string::npos ? 0 : at + 1);
      if (at == std::string::npos) return at;
    }
    return at;
  }

  std::mt19937 random_;
};

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace shaped

inline ShapedLists shapedNodeLists() {
  shaped::Generator g;
  const std::vector<std::string> before = g.body();
  // The next week: a board in a hundred moves, one in three hundred goes
  // and one in three hundred joins; the difference file copies the lines
  // between the changes.
  std::vector<std::string> after;
  std::string edits;
  size_t copied = 0;
  auto flushCopies = [&] {
    if (copied > 0) edits += "C" + std::to_string(copied) + "\r\n";
    copied = 0;
  };
  for (const std::string& line : before) {
    const int roll = g.below(300);
    const bool board = !line.empty() && line[0] != ';';
    if (board && roll < 3) {
      flushCopies();
      after.push_back(g.changed(line));
      edits += "D1\r\nA1\r\n" + after.back() + "\r\n";
    } else if (board && roll == 3) {
      flushCopies();
      edits += "D1\r\n";
    } else {
      after.push_back(line);
      ++copied;
    }
    if (board && roll == 4) {
      flushCopies();
      after.push_back(g.nodeLine(1));
      edits += "A1\r\n" + after.back() + "\r\n";
    }
  }
  flushCopies();
  ShapedLists lists;
  lists.list =
      checkedNodeList(";A Harrow Shaped Nodelist for Friday, December 25, 2026 -- Day number 359",
                      shaped::joined(before));
  lists.nextList =
      checkedNodeList(";A Harrow Shaped Nodelist for Friday, January 1, 2027 -- Day number 001",
                      shaped::joined(after));
  const std::string oldFirst = lists.list.substr(0, lists.list.find("\r\n"));
  const std::string newFirst = lists.nextList.substr(0, lists.nextList.find("\r\n"));
  lists.diff = oldFirst + "\r\nD1\r\nA1\r\n" + newFirst + "\r\n" + edits + "\x1a";
  return lists;
}

}  // namespace hrmd::testing
