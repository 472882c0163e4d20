#include "net/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace hrmd::net {

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  // inet_pton reads a text ended by a NUL, and only the four-part IPv4
  // form, never inet_aton's shortened and octal ones.
  const std::string ended(text);
  if (ended.size() != std::strlen(ended.c_str())) return std::nullopt;
  IpAddress address;
  if (::inet_pton(AF_INET, ended.c_str(), address.bytes.data()) == 1) return address;
  address.family = Family::kIpv6;
  if (::inet_pton(AF_INET6, ended.c_str(), address.bytes.data()) == 1) return address;
  return std::nullopt;
}

std::optional<IpAddress> IpAddress::fromSocketAddress(const sockaddr* address, socklen_t length) {
  IpAddress ip;
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    std::memcpy(ip.bytes.data(), &v4.sin_addr, 4);
    return ip;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    ip.family = Family::kIpv6;
    std::memcpy(ip.bytes.data(), &v6.sin6_addr, 16);
    return ip;
  }
  return std::nullopt;
}

IpAddress IpAddress::ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IpAddress ip;
  ip.bytes[0] = a;
  ip.bytes[1] = b;
  ip.bytes[2] = c;
  ip.bytes[3] = d;
  return ip;
}

std::string IpAddress::text() const {
  char shown[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(isIpv6() ? AF_INET6 : AF_INET, bytes.data(), shown, sizeof shown);
  return shown;
}

std::string IpAddress::textWithPort(int port) const {
  return (isIpv6() ? "[" + text() + "]" : text()) + ":" + std::to_string(port);
}

socklen_t IpAddress::toSocketAddress(int port, sockaddr_storage& out) const {
  std::memset(&out, 0, sizeof out);
  if (isIpv6()) {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&v6.sin6_addr, bytes.data(), 16);
    std::memcpy(&out, &v6, sizeof v6);
    return sizeof v6;
  }
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<uint16_t>(port));
  std::memcpy(&v4.sin_addr, bytes.data(), 4);
  std::memcpy(&out, &v4, sizeof v4);
  return sizeof v4;
}

IpAddress IpAddress::unmapped() const {
  if (!isIpv6()) return *this;
  const bool mapped =
      std::all_of(bytes.begin(), bytes.begin() + 10, [](uint8_t b) { return b == 0; }) &&
      bytes[10] == 0xff && bytes[11] == 0xff;
  if (!mapped) return *this;
  return ipv4(bytes[12], bytes[13], bytes[14], bytes[15]);
}

}  // namespace hrmd::net
