#include "nodedb/telnet_file.h"

#include <algorithm>
#include <string_view>

#include "nodedb/node_record.h"
#include "text/decimal_number.h"
#include "text/host_grammar.h"

namespace hrmd {

namespace {

// The address of an entry as a caller types it, or empty for a damaged one.
// The file comes from outside the door and its text goes to the caller's
// terminal, so only a host as the builder writes one passes (a host name or
// an IP address, never one that leads to the caller's own machine: the
// builder's rule, text/host_grammar.h). An address the telnet line cannot
// show whole would send callers to a host or port cut short: the builder
// writes none.
std::string addressIn(std::string_view entry) {
  std::string_view host = entry.substr(0, kTelnetHostWidth);
  host = host.substr(0, host.find_last_not_of(' ') + 1);
  if (!isTelnetHost(host)) return "";
  std::string_view digits = entry.substr(kTelnetHostWidth, kTelnetPortWidth);
  digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
  const int port = readDecimal(digits, 65535).value_or(0);
  if (port < 1) return "";
  std::string address = telnetAddressText(host, port);
  if (address.size() > static_cast<size_t>(kTelnetShownWidth)) return "";
  return address;
}

}  // namespace

TelnetFile::TelnetFile(DatabaseFiles& files)
    : entries_(files, kTelnetEntryLength,
               {"telnet", "; no telnet lines this call", "; no telnet lines from here on"}) {}

void TelnetFile::open(const Layout& layout, int recordCount, DoorLog& log) {
  entries_.open(layout.telnetFileName, layout.dataFileName, recordCount, log);
}

std::string TelnetFile::addressOf(int n) {
  char bytes[kTelnetEntryLength];
  if (!entries_.read(n, bytes)) return "";
  const std::string_view entry(bytes, sizeof bytes);
  if (entry.find_first_not_of(' ') == std::string_view::npos) return "";
  std::string address = addressIn(entry);
  if (address.empty()) entries_.noteDamaged(n, "its board shows no telnet line");
  return address;
}

}  // namespace hrmd
