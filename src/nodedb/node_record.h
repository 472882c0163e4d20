// One record of the data file: fixed-width text fields, eight in a classic
// 95-byte record of HRMD.DAT, nine in a wide one (nodedb/layout.h). And the
// entry of the telnet file beside it, one per record.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd {

struct NodeRecord {
  // field[1] to field[layout.fieldCount], each exactly the layout's width
  // of field n as stored, fill included; field[0] and those past the
  // layout's count are unused (empty).
  std::array<std::string, kMaxFieldCount + 1> field;
};

// The telnet file (the layout's telnetFileName beside its data file:
// HRMDTEL.DAT beside HRMD.DAT, HRMDWTEL.DAT beside HRMDWIDE.DAT): entry n is
// the telnet address of record n, kTelnetEntryLength bytes with no header
// and no line ends, in either layout. The host is left-aligned and filled
// with spaces in its field, the port right-aligned digits in its own
// ("bbs.example.net" then "   23"); an entry of spaces has no address. A
// database built without it has no such file.
constexpr int kTelnetHostWidth = 63;
constexpr int kTelnetPortWidth = 5;
constexpr int kTelnetEntryLength = kTelnetHostWidth + kTelnetPortWidth;
constexpr int kTelnetDefaultPort = 23;

// The most characters of an address the record screen's telnet line shows
// whole (its 79 columns less the heading's 16). An address whose text is
// longer is no address: the builder writes none, and the door takes an entry
// holding one for damaged.
constexpr int kTelnetShownWidth = 63;
static_assert(kTelnetShownWidth <= kTelnetHostWidth, "a shown host fits its field");

// An address as a caller types it into a telnet program: the host alone for
// port 23, "host:port" otherwise, and an IPv6 address in brackets before its
// port ("[2001:db8::1]:2323").
inline std::string telnetAddressText(std::string_view host, int port) {
  if (port == kTelnetDefaultPort) return std::string(host);
  const bool ipv6 = host.find(':') != std::string_view::npos;
  return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

}  // namespace hrmd
