// The probe's results file HRMDPRB.DAT, which `quillbrn --probe` writes
// and the door reads: for each telnet address of the database, when it was
// first and last tried, what the last try gave, and when it last answered.
// It lives beside the database for a plain database directory, and in the
// install root for an install (beside `current`), so every build shows it.
//
// A header of kProbeEntryLength bytes, then one entry of that length per
// address, in the byte order of their keys, each key once; text throughout,
// each ending in a line end:
//   header: "HRMDPRB1 " the format and its version, the entry count (7
//           digits), " ", the probe's start (YYYYMMDDHHMMSS, UTC), " ", the
//           seconds it took (6 digits), spaces, "\n"
//   entry:  the key (the telnet file's entry of the address: the host
//           left-aligned in 63 columns, the port right-aligned in 5), " ",
//           the last try's letter (ProbeResult), " ", first tried, " ",
//           last tried, " ", last answered (or 14 '-' for never), "\n"
// Times are UTC, YYYYMMDDHHMMSS.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "nodedb/node_record.h"

namespace hrmd {

inline constexpr char kProbeResultsName[] = "HRMDPRB.DAT";
constexpr int kProbeKeyLength = kTelnetEntryLength;
constexpr int kProbeTimeLength = 14;
constexpr int kProbeEntryLength = kProbeKeyLength + 1 + 1 + 3 * (1 + kProbeTimeLength) + 1;
// The most entries a results file holds: one per record of the largest
// database.
constexpr size_t kProbeEntryCapacity = 9'999'999;

// What the last try of an address gave, as its entry's letter.
enum class ProbeResult : char {
  kAnswered = 'A',
  kSilent = 'S',
  kRefused = 'R',
  kNoAnswer = 'N',
  kNameNotFound = 'U',
  kNotTried = 'X',  // an address the rules refuse
};

struct ProbeEntry {
  std::string host;
  int port = kTelnetDefaultPort;
  ProbeResult last = ProbeResult::kNotTried;
  std::time_t firstTried = 0;
  std::time_t lastTried = 0;
  std::optional<std::time_t> lastAnswered;
};

struct ProbeHeader {
  size_t count = 0;
  std::time_t probed = 0;  // when the run that wrote the file began
  long seconds = 0;        // how long it took
};

// The key of an address: its telnet file entry, host then port.
// REQUIRES: host.size() <= kTelnetHostWidth, 1 <= port <= 65535.
std::string probeKey(std::string_view host, int port);
// The entry's kProbeEntryLength bytes.
std::string probeEntryBytes(const ProbeEntry& entry);
// The entry those bytes hold; none unless every byte is as the builder
// writes it (a host the telnet file may hold, a port, a known letter,
// real times, blanks and the line end where they belong).
std::optional<ProbeEntry> readProbeEntry(std::string_view bytes);

std::string probeHeaderBytes(const ProbeHeader& header);
// What a header says of its file.
enum class HeaderCheck { kSound, kOtherVersion, kDamaged };
HeaderCheck readProbeHeader(std::string_view bytes, ProbeHeader& header);

// "20270103041500" for that UTC time; and back (none for anything else).
std::string probeTimeText(std::time_t time);
std::optional<std::time_t> readProbeTime(std::string_view text);
// "3 Jan 2027": the UTC date of `time`.
std::string probeDateText(std::time_t time);

// The host and port of an address as a caller types it (telnetAddressText:
// "bbs.example.net", "bbs.example.net:2323", "[2001:db8::1]:2323", an
// IPv6 address alone for port 23); false for text of no such form.
bool splitTelnetAddress(std::string_view text, std::string& host, int& port);

}  // namespace hrmd
