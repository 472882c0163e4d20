/*
 * Sorts an IP address into a kind by the first table row that holds it, reads and matches ranges
 * written as base/prefix, and decides from both whether a connection is permitted. The table is
 * text that goes through AddressRange::parse at its first use, and the parsed rows are kept from
 * then on. permits() takes the kind first and turns to the allowed ranges only when that kind is
 * neither public nor unspecified.
 */
#include "net/address_rules.h"

#include <charconv>

namespace hrmd::net {

namespace {

struct RangeRow {
  std::string_view range;
  AddressKind kind;
};

// The ranges no list may make the machine reach by default, from the
// IANA's special-purpose address registries. The first that holds an
// address gives its kind: the broadcast address before the reserved range
// that holds it, :: and ::1 before ::/96.
constexpr RangeRow kRanges[] = {
    {"0.0.0.0/8", AddressKind::kUnspecified},
    {"127.0.0.0/8", AddressKind::kLoopback},
    {"10.0.0.0/8", AddressKind::kPrivate},
    {"172.16.0.0/12", AddressKind::kPrivate},
    {"192.168.0.0/16", AddressKind::kPrivate},
    {"100.64.0.0/10", AddressKind::kShared},
    {"169.254.0.0/16", AddressKind::kLinkLocal},
    {"224.0.0.0/4", AddressKind::kMulticast},
    {"255.255.255.255/32", AddressKind::kBroadcast},
    {"240.0.0.0/4", AddressKind::kReserved},
    {"::/128", AddressKind::kUnspecified},
    {"::1/128", AddressKind::kLoopback},
    {"::/96", AddressKind::kReserved},
    {"fc00::/7", AddressKind::kPrivate},
    {"fec0::/10", AddressKind::kPrivate},
    {"fe80::/10", AddressKind::kLinkLocal},
    {"ff00::/8", AddressKind::kMulticast},
};

struct Range {
  AddressRange range;
  AddressKind kind;
};

const std::vector<Range>& ranges() {
  static const std::vector<Range> parsed = [] {
    std::vector<Range> rows;
    for (const RangeRow& row : kRanges) rows.push_back({*AddressRange::parse(row.range), row.kind});
    return rows;
  }();
  return parsed;
}

// Whether the first `bits` bits of the two byte arrays agree.
bool samePrefix(const IpAddress& a, const IpAddress& b, int bits) {
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    const int mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
    if ((a.bytes[i] & mask) != (b.bytes[i] & mask)) return false;
  }
  return true;
}

}  // namespace

AddressKind kindOf(const IpAddress& address) {
  const IpAddress reached = address.unmapped();
  for (const Range& row : ranges()) {
    if (row.range.contains(reached)) return row.kind;
  }
  return AddressKind::kPublic;
}

std::string_view kindText(AddressKind kind) {
  switch (kind) {
    case AddressKind::kPublic:
      return "a public address";
    case AddressKind::kUnspecified:
      return "an unspecified address";
    case AddressKind::kLoopback:
      return "a loopback address";
    case AddressKind::kPrivate:
      return "a private address";
    case AddressKind::kShared:
      return "a shared address";
    case AddressKind::kLinkLocal:
      return "a link-local address";
    case AddressKind::kMulticast:
      return "a multicast address";
    case AddressKind::kBroadcast:
      return "the broadcast address";
    case AddressKind::kReserved:
      return "a reserved address";
  }
  return "";
}

std::optional<AddressRange> AddressRange::parse(std::string_view text) {
  const size_t slash = text.find('/');
  const std::optional<IpAddress> base = IpAddress::parse(text.substr(0, slash));
  if (!base) return std::nullopt;
  AddressRange range{*base, base->length() * 8};
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    // The largest prefix, 128, has three digits. "0" alone is a prefix, but "08" is refused.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
      return std::nullopt;
    }
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), range.prefix);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (range.prefix < 0 || range.prefix > base->length() * 8) return std::nullopt;
  }
  // A base with bits past the prefix is a typing slip whose meaning is
  // unclear (a whole network, or that one host?): refused, not guessed.
  IpAddress masked = *base;
  for (int bit = range.prefix; bit < base->length() * 8; ++bit) {
    masked.bytes[bit / 8] &= static_cast<uint8_t>(~(0x80 >> (bit % 8)));
  }
  if (!(masked == *base)) return std::nullopt;
  return range;
}

bool AddressRange::contains(const IpAddress& address) const {
  const IpAddress reached = base.isIpv6() ? address : address.unmapped();
  return reached.family == base.family && samePrefix(reached, base, prefix);
}

std::string AddressRange::text() const {
  return base.text() + "/" + std::to_string(prefix);
}

bool AddressRules::permits(const IpAddress& address, AddressKind* refused) const {
  const AddressKind kind = kindOf(address);
  if (refused != nullptr) *refused = kind;
  if (kind == AddressKind::kPublic) return true;
  if (kind == AddressKind::kUnspecified) return false;
  for (const AddressRange& range : allowed_) {
    if (range.contains(address)) return true;
  }
  return false;
}

}  // namespace hrmd::net
