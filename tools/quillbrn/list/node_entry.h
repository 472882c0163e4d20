// One entry of a node list as read, before it is fitted to the record's
// fixed fields, and the lines that could not be read.
#pragma once

#include <string>
#include <vector>

namespace hrmd::quillbrn {

// What a list's keyword says of a board beyond its place: Down (not
// operational), Hold (not taking calls for now), or neither.
enum class BoardStatus { kListed, kDown, kHold };

struct NodeEntry {
  int lineNumber = 0;
  // The latest Zone and Region numbers above the entry; 0 for none (and
  // always 0 in a CSV list, which has no zones or regions).
  int zone = 0;
  int region = 0;
  // Numbers beyond any field are kept as read, so the builder can tell that
  // they do not fit. One too long to read whole keeps its leading digits
  // (below a billion), and its ...Digits counts all its digits; the counts
  // are 0 for numbers read whole.
  int net = 0;
  int netDigits = 0;
  int node = 0;
  int nodeDigits = 0;
  std::string phone;
  // Baud rate in bits per second, as the list states it.
  long baud = 0;
  int baudDigits = 0;
  BoardStatus status = BoardStatus::kListed;
  std::string city;
  std::string bbsName;
  std::string sysopName;
  std::string sysopLastName;
  // The flags field as the list writes it: every field after the baud rate,
  // joined by commas ("CM,ITN:2323,INA:bbs.example.net,U,MY"); empty in a
  // CSV list.
  std::string flags;
  // The system name field as written, underscores and all: the telnet host
  // of a board whose flags name none (node_flags.h); empty in a CSV list.
  std::string systemName;
};

struct BadLine {
  int lineNumber = 0;
  std::string reason;  // "unknown keyword 'Point'"
};

struct NodeListContents {
  std::vector<NodeEntry> entries;
  std::vector<BadLine> badLines;
  // Boards under a rejected Zone, Region or Host line, left out: filed under
  // the net before it they would be wrong ("under the rejected Host line 7,
  // entry skipped").
  std::vector<BadLine> skippedUnderBadNet;
  // Entries the reader's caller did not want (see EntrySink), counted only.
  int notWanted = 0;
};

}  // namespace hrmd::quillbrn
