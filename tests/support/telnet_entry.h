// Entries of the telnet file as the builder writes them, for the tests that
// write one for the door or expect one from the builder.
#pragma once

#include <string>

#include "nodedb/node_record.h"

namespace hrmd::testing {

// `host` filled out with spaces to the host field.
inline std::string telnetHostField(const std::string& host) {
  std::string field = host;
  field.resize(kTelnetHostWidth, ' ');
  return field;
}

// The host field, then `port` right-aligned in the port field; the port as
// text, so that a test can write a damaged one.
inline std::string telnetEntry(const std::string& host, const std::string& port) {
  return telnetHostField(host) + std::string(kTelnetPortWidth - port.size(), ' ') + port;
}
inline std::string telnetEntry(const std::string& host, int port) {
  return telnetEntry(host, std::to_string(port));
}

// The entry of a board without a telnet address.
inline const std::string kBlankTelnetEntry(kTelnetEntryLength, ' ');

}  // namespace hrmd::testing
