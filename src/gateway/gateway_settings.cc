#include "gateway/gateway_settings.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "nodedb/node_record.h"
#include "text/decimal_number.h"

namespace hrmd {

bool GatewaySettings::portAllowed(int port) const {
  return ports.empty() || std::find(ports.begin(), ports.end(), port) != ports.end();
}

bool splitTelnetAddress(const std::string& address, std::string& host, int& port) {
  const std::string_view text(address);
  std::string_view portText;
  bool portWritten = false;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(text.substr(1, close - 1));
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      portText = rest.substr(1);
      portWritten = true;
    }
  } else {
    const size_t colon = text.find(':');
    // Two colons or more: an IPv6 address written without a port.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
      host = std::string(text.substr(0, colon));
      portText = text.substr(colon + 1);
      portWritten = true;
    } else {
      host = address;
    }
  }
  if (host.empty()) return false;
  port = kTelnetDefaultPort;
  if (!portWritten) return true;
  const std::optional<int> n = readDecimal(portText, 65535);
  if (!n || *n < 1) return false;
  port = *n;
  return true;
}

}  // namespace hrmd
