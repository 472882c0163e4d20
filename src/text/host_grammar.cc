#include "text/host_grammar.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/decimal_number.h"
#include "text/fields.h"
#include "text/unreachable_host.h"

namespace hrmd {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
    return false;
  }
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return isLetter(c) || isDigit(c) || c == '-'; });
}

}  // namespace

bool isHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  const std::vector<std::string_view> labels = split(text, '.');
  if (labels.size() < 2 || !std::all_of(labels.begin(), labels.end(), isLabel)) return false;
  const std::string_view last = labels.back();
  return last.size() > 1 && !allDigits(last);
}

bool isIpv4Address(std::string_view text) {
  const std::vector<std::string_view> parts = split(text, '.');
  if (parts.size() != 4) return false;
  return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
    return readDecimal(part, 255).has_value() && !(part.size() > 1 && part[0] == '0');
  });
}

bool isIpv6Address(std::string_view text) {
  // The longest form, with an IPv4 tail, is 45 characters; inet_pton wants
  // the text ended by a NUL and takes nothing else (no zone, no brackets).
  if (text.empty() || text.size() > 45 || text.find(':') == std::string_view::npos) return false;
  const std::string terminated(text);
  in6_addr address{};
  return ::inet_pton(AF_INET6, terminated.c_str(), &address) == 1;
}

bool isHost(std::string_view text) {
  return isIpv4Address(text) || isIpv6Address(text) || isHostName(text);
}

bool isTelnetHost(std::string_view text) {
  return isHost(text) && !isUnreachableHost(text);
}

}  // namespace hrmd
