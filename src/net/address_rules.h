// Which addresses a node list may make the sysop's machine connect to. A
// list comes from outside, and its boards' names resolve to whatever their
// owners' name servers say, so every address is judged after resolution as
// well as before: never the machine itself or no machine (unspecified and
// loopback), and by default nothing of a private, shared, link-local,
// multicast, broadcast or reserved range, IPv4 and IPv6 alike. A sysop whose
// boards are on his own network allows a range of his own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/ip_address.h"

namespace hrmd::net {

// What part of the address space an address is in, by the one table of
// ranges (address_rules.cc).
enum class AddressKind {
  kPublic,
  kUnspecified,  // 0.0.0.0/8, ::/128: Linux connects them to the machine itself
  kLoopback,     // 127.0.0.0/8, ::1/128
  kPrivate,      // 10/8, 172.16/12, 192.168/16; fc00::/7 and the old fec0::/10
  kShared,       // 100.64.0.0/10, a carrier's own network
  kLinkLocal,    // 169.254.0.0/16, fe80::/10
  kMulticast,    // 224.0.0.0/4, ff00::/8
  kBroadcast,    // 255.255.255.255
  kReserved,     // 240.0.0.0/4; ::/96, the IPv4-compatible addresses
};

// The kind of `address`; an IPv4-mapped IPv6 address is judged as the
// IPv4 address it reaches.
AddressKind kindOf(const IpAddress& address);
// "a private address", "a loopback address" ... for the messages.
std::string_view kindText(AddressKind kind);

// A range of addresses: a base address and how many leading bits of it
// every address of the range shares.
struct AddressRange {
  IpAddress base;
  int prefix = 0;

  // "192.168.1.0/24", "fd00::/8", or an address alone (the range of that
  // one address); none for anything else, a base with bits set past the
  // prefix ("192.168.1.5/24") included.
  static std::optional<AddressRange> parse(std::string_view text);
  // Whether `address` is in the range; an IPv4-mapped IPv6 address is in
  // an IPv4 range as the IPv4 address it reaches.
  bool contains(const IpAddress& address) const;
  std::string text() const;
};

// The rules of one program run: the table's, and the ranges the sysop
// allowed.
class AddressRules {
 public:
  // Addresses of `range` may be connected to, whatever their kind, except
  // an unspecified address, which is never.
  void allow(const AddressRange& range) { allowed_.push_back(range); }
  // Whether `address` may be connected to; when not, `refused` says why.
  bool permits(const IpAddress& address, AddressKind* refused = nullptr) const;
  const std::vector<AddressRange>& allowed() const { return allowed_; }

 private:
  std::vector<AddressRange> allowed_;
};

}  // namespace hrmd::net
