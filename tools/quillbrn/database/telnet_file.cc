#include "quillbrn/database/telnet_file.h"

namespace hrmd::quillbrn {

std::string telnetEntry(const TelnetAddress& address) {
  if (address.host.empty()) return std::string(kTelnetEntryLength, ' ');
  std::string entry = address.host;
  entry.resize(kTelnetHostWidth, ' ');
  const std::string port = std::to_string(address.port);
  entry.append(kTelnetPortWidth - port.size(), ' ');
  return entry + port;
}

DatabaseFile telnetFile(const std::vector<TelnetAddress>& addresses, const Layout& layout) {
  DatabaseFile file{std::string(layout.telnetFileName), {}};
  file.contents.reserve(addresses.size() * kTelnetEntryLength);
  for (const TelnetAddress& address : addresses) file.contents += telnetEntry(address);
  return file;
}

}  // namespace hrmd::quillbrn
