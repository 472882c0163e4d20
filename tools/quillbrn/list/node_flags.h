// What the flags field of a node-list entry tells a caller: how to reach the
// board by telnet, and whether it takes human callers at all.
//
// The internet flags are read as the FidoNet flags document FTS-5001 defines
// them (revision 5 on, "Internet Capabilities"), in the forms networks write:
//   ITN                  telnet on port 23, at the default address
//   ITN:2323             telnet on port 2323, at the default address
//   ITN:host             telnet on port 23 at host
//   ITN:host:2323        telnet on port 2323 at host
//   ITN:[2001:db8::1]:2323, ITN:2001:db8::1   IPv6, with a port in brackets only
//   INA:host             the default address of every internet flag; a port
//                        after it (INA:host:24554, seen in real lists) belongs
//                        to a mail protocol and is passed over
// Where ITN names no host and INA is absent (or empty), the system name is
// the address when it is a host name or an IP address, as the document
// allows. The first ITN flag counts. Mail-only protocols (IBN, IFC, IFT,
// IVM, ITX, IUC, IMI, ISE, IEM) are not a way for a caller to reach a board
// and give no address. Flags are separated by commas and compared as
// written; user flags after U are flags of the field all the same. MO is the
// flag of a board that takes no human callers.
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
// with commas) with `systemName` (the entry's name field as written).
BoardFlags readBoardFlags(std::string_view flags, std::string_view systemName);

// Whether `flags` holds MO: the board takes no human callers.
bool isMailOnly(std::string_view flags);

// A host name: at least two labels joined by '.', each 1 to 63 letters,
// digits and '-' (not first or last), 253 characters in all, the last label
// no number (so "1.2.3.999" is none) and longer than one letter.
bool isHostName(std::string_view text);
// Four decimal numbers 0 to 255 joined by '.', without leading zeros (which
// some programs read as octal).
bool isIpv4Address(std::string_view text);
// An IPv6 address as RFC 4291 writes it ("2001:db8::1", "::ffff:192.0.2.1").
bool isIpv6Address(std::string_view text);

}  // namespace hrmd::quillbrn
