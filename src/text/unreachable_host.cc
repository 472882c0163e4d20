#include "text/unreachable_host.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/case_folding.h"

namespace hrmd {

namespace {

bool isUnreachableIpv4(uint32_t address) {
  return (address >> 24) == 0 || (address >> 24) == 127;
}

// The forms inet_aton reads: up to four parts of decimal, octal (a leading
// 0) or hexadecimal (0x) digits. It takes text after a blank as well, so
// only the characters of such numbers reach it.
bool isNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
         c == 'X' || c == '.';
}

bool isUnreachableNumber(const std::string& host) {
  if (host.empty() || !std::all_of(host.begin(), host.end(), isNumberCharacter)) return false;
  in_addr v4{};
  return ::inet_aton(host.c_str(), &v4) != 0 && isUnreachableIpv4(ntohl(v4.s_addr));
}

// Those of IPv6 addresses, so that no NUL ends the text early.
bool isIpv6Character(char c) {
  return isNumberCharacter(c) || c == ':';
}

bool isUnreachableIpv6(const std::string& host) {
  if (!std::all_of(host.begin(), host.end(), isIpv6Character)) return false;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  const uint8_t* b = v6.s6_addr;
  if (!std::all_of(b, b + 10, [](uint8_t byte) { return byte == 0; })) return false;
  const uint32_t low =
      (uint32_t{b[12]} << 24) | (uint32_t{b[13]} << 16) | (uint32_t{b[14]} << 8) | uint32_t{b[15]};
  if (b[10] == 0 && b[11] == 0) return true;  // ::/96: ::, ::1 and ::a.b.c.d
  return b[10] == 0xff && b[11] == 0xff && isUnreachableIpv4(low);
}

bool isLocalhostName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  std::string name = foldUpper(host);
  if (name == "LOCALHOST" || name.ends_with(".LOCALHOST")) return true;
  // The names /etc/hosts of today's systems give ::1 and 127.0.0.1.
  if (name == "LOCALHOST4.LOCALDOMAIN4" || name == "LOCALHOST6.LOCALDOMAIN6") return true;
  constexpr std::string_view kDomain = ".LOCALDOMAIN";
  if (name.ends_with(kDomain)) name.resize(name.size() - kDomain.size());
  return name == "LOCALHOST" || name == "LOCALHOST4" || name == "LOCALHOST6" ||
         name == "IP6-LOCALHOST" || name == "IP6-LOOPBACK";
}

}  // namespace

bool isUnreachableHost(std::string_view host) {
  const std::string text(host);  // the readers want it ended by a NUL
  return isUnreachableNumber(text) || isUnreachableIpv6(text) || isLocalhostName(host);
}

}  // namespace hrmd
