// An IP address as the connection layer handles it: IPv4 or IPv6, its bytes
// in network order, its text as a caller writes it, and the socket address
// a connection is made to.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hrmd::net {

struct IpAddress {
  enum class Family { kIpv4, kIpv6 };
  Family family = Family::kIpv4;
  // The address in network order: IPv4's in the first 4 bytes, the rest 0.
  std::array<uint8_t, 16> bytes{};

  // A literal address written whole ("192.0.2.1", "2001:db8::1"); none
  // for anything else, a name or a shortened IPv4 form ("127.1") included.
  static std::optional<IpAddress> parse(std::string_view text);
  // The address of an AF_INET or AF_INET6 socket address; none for others.
  static std::optional<IpAddress> fromSocketAddress(const sockaddr* address, socklen_t length);
  static IpAddress ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

  bool isIpv6() const { return family == Family::kIpv6; }
  // 4 or 16.
  int length() const { return isIpv6() ? 16 : 4; }
  // "192.0.2.1", "2001:db8::1".
  std::string text() const;
  // "192.0.2.1:23", "[2001:db8::1]:23".
  std::string textWithPort(int port) const;
  // The socket address of `port` at this address; returns its length.
  socklen_t toSocketAddress(int port, sockaddr_storage& out) const;
  // The IPv4 address inside an IPv4-mapped IPv6 one (::ffff:192.0.2.1),
  // which a connection reaches as that IPv4 address; else the address.
  IpAddress unmapped() const;

  bool operator==(const IpAddress& other) const = default;
};

}  // namespace hrmd::net
