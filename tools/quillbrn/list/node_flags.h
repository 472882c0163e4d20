// What the flags field of a node-list entry tells a caller: how to reach the
// board by telnet (ITN and INA, as FidoNet's FTS-5001 writes them; the test's
// table has a row for each form), and whether it takes human callers (MO).
#pragma once

#include <string>
#include <string_view>

#include "nodedb/node_record.h"

namespace hrmd::quillbrn {

struct TelnetAddress {
  std::string host;  // empty: the board has no telnet address
  int port = kTelnetDefaultPort;
};

struct BoardFlags {
  TelnetAddress telnet;
  // Why a telnet flag gave no address, for the -v listing ("ITN host
  // 'bbs_example' is not a host name or an IP address"); empty when it gave
  // one or there is no telnet flag.
  std::string telnetProblem;
  bool mailOnly = false;  // MO
};

// Reads `flags` (the fields after the baud rate, as the list joins them
// with commas) with `systemName` (the entry's name field as written): the
// first ITN counts, at its own host, else INA's, else the system name. A
// host no caller can reach (isUnreachableHost), or an address longer than
// the record screen shows (kTelnetShownWidth), gives none.
BoardFlags readBoardFlags(std::string_view flags, std::string_view systemName);

// Whether `flags` holds MO: the board takes no human callers.
bool isMailOnly(std::string_view flags);

}  // namespace hrmd::quillbrn
