#include "quillbrn/database/telnet_file.h"

#include <algorithm>
#include <charconv>

namespace hrmd::quillbrn {

namespace {

// Writes the host and port of `address` over the kTelnetEntryLength spaces
// at `entry`; an address without a host leaves them blank.
void writeEntry(const TelnetAddress& address, char* entry) {
  if (address.host.empty()) return;
  address.host.copy(entry, kTelnetHostWidth);
  char port[kTelnetPortWidth];
  const auto end = std::to_chars(port, port + kTelnetPortWidth, address.port).ptr;
  const size_t digits = static_cast<size_t>(end - port);
  std::copy(port, end, entry + kTelnetEntryLength - digits);
}

}  // namespace

std::string telnetEntry(const TelnetAddress& address) {
  std::string entry(kTelnetEntryLength, ' ');
  writeEntry(address, entry.data());
  return entry;
}

// One buffer of blank entries, each written in its place: no string is
// made for an entry.
DatabaseFile telnetFile(const std::vector<TelnetAddress>& addresses, const Layout& layout) {
  DatabaseFile file{std::string(layout.telnetFileName),
                    std::string(addresses.size() * kTelnetEntryLength, ' ')};
  char* entry = file.contents.data();
  for (const TelnetAddress& address : addresses) {
    writeEntry(address, entry);
    entry += kTelnetEntryLength;
  }
  return file;
}

}  // namespace hrmd::quillbrn
