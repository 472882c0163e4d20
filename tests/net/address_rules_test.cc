/*
 * Tests how an address is classed, which addresses a set of rules lets through, and how a range is
 * read from text. The three build on each other: permits refuses by the kind of an address unless
 * an allowed range contains it, and the ranges come from AddressRange::parse. IPv4-mapped IPv6
 * addresses run through all of them and must behave as the IPv4 address they carry.
 */
#include "net/address_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd::net {
namespace {

// The text must be a valid address, since the parse result is dereferenced without a test.
IpAddress ip(const std::string& text) {
  return *IpAddress::parse(text);
}

TEST(AddressRules, EachAddressHasTheKindOfTheFirstRangeThatHoldsIt) {
  const struct {
    const char* address;
    AddressKind kind;
  } rows[] = {
      {"192.0.2.1", AddressKind::kPublic},
      {"8.8.8.8", AddressKind::kPublic},
      {"0.0.0.0", AddressKind::kUnspecified},
      {"0.1.2.3", AddressKind::kUnspecified},
      {"127.0.0.1", AddressKind::kLoopback},
      {"127.255.0.9", AddressKind::kLoopback},
      {"10.0.0.5", AddressKind::kPrivate},
      {"172.16.0.1", AddressKind::kPrivate},
      {"172.31.255.255", AddressKind::kPrivate},
      {"172.32.0.1", AddressKind::kPublic},
      {"192.168.1.20", AddressKind::kPrivate},
      {"100.64.0.1", AddressKind::kShared},
      {"100.127.255.255", AddressKind::kShared},
      {"100.128.0.1", AddressKind::kPublic},
      {"169.254.10.1", AddressKind::kLinkLocal},
      {"224.0.0.251", AddressKind::kMulticast},
      {"239.255.255.250", AddressKind::kMulticast},
      {"255.255.255.255", AddressKind::kBroadcast},
      {"240.0.0.1", AddressKind::kReserved},
      {"2001:db8::1", AddressKind::kPublic},
      {"::", AddressKind::kUnspecified},
      {"::1", AddressKind::kLoopback},
      {"::192.0.2.1", AddressKind::kReserved},
      {"fd00::5", AddressKind::kPrivate},
      {"fc00::1", AddressKind::kPrivate},
      {"fec0::1", AddressKind::kPrivate},
      {"fe80::1", AddressKind::kLinkLocal},
      {"febf::1", AddressKind::kLinkLocal},
      {"ff02::1", AddressKind::kMulticast},
      // An IPv4-mapped address reaches the IPv4 address inside it.
      {"::ffff:127.0.0.1", AddressKind::kLoopback},
      {"::ffff:10.1.2.3", AddressKind::kPrivate},
      {"::ffff:0.0.0.0", AddressKind::kUnspecified},
      {"::ffff:192.0.2.1", AddressKind::kPublic},
  };
  for (const auto& row : rows) EXPECT_EQ(kindOf(ip(row.address)), row.kind) << row.address;
}

TEST(AddressRules, OnlyPublicAddressesAndTheRangesAllowedAreReached) {
  AddressRules rules;
  // Starts as a kind that is not refused, so a refusal that failed to set it would show.
  AddressKind why = AddressKind::kPublic;
  EXPECT_TRUE(rules.permits(ip("192.0.2.1")));
  EXPECT_FALSE(rules.permits(ip("10.0.0.5"), &why));
  EXPECT_EQ(why, AddressKind::kPrivate);
  EXPECT_EQ(kindText(why), "a private address");
  EXPECT_FALSE(rules.permits(ip("::1"), &why));
  EXPECT_EQ(kindText(why), "a loopback address");

  rules.allow(*AddressRange::parse("10.0.0.0/8"));
  rules.allow(*AddressRange::parse("::1/128"));
  rules.allow(*AddressRange::parse("127.0.0.0/8"));
  EXPECT_TRUE(rules.permits(ip("10.0.0.5")));
  EXPECT_TRUE(rules.permits(ip("::ffff:10.0.0.5")));
  EXPECT_TRUE(rules.permits(ip("::1")));
  EXPECT_TRUE(rules.permits(ip("127.0.0.1")));
  EXPECT_FALSE(rules.permits(ip("192.168.1.1")));
  // However wide the range allowed, an unspecified address is the machine
  // itself by another name.
  rules.allow(*AddressRange::parse("0.0.0.0/0"));
  rules.allow(*AddressRange::parse("::/0"));
  EXPECT_FALSE(rules.permits(ip("0.0.0.0"), &why));
  EXPECT_EQ(why, AddressKind::kUnspecified);
  EXPECT_FALSE(rules.permits(ip("::")));
  EXPECT_FALSE(rules.permits(ip("::ffff:0.0.0.0")));
  EXPECT_TRUE(rules.permits(ip("192.168.1.1")));
}

// Accepted text is shown back in one normal form: a lone address gains its full prefix, /32 or
// /128, and hex digits become lower case. A prefix with a leading zero, a sign or trailing
// characters is refused, not read as far as it goes.
TEST(AddressRules, ARangeIsReadWholeOrNotAtAll) {
  const struct {
    const char* text;
    const char* shown;  // nullptr: refused
  } rows[] = {
      {"192.168.1.0/24", "192.168.1.0/24"},
      {"10.0.0.0/8", "10.0.0.0/8"},
      {"192.0.2.7", "192.0.2.7/32"},
      {"0.0.0.0/0", "0.0.0.0/0"},
      {"::1/128", "::1/128"},
      {"fd00::/8", "fd00::/8"},
      {"2001:DB8::/32", "2001:db8::/32"},
      {"::1", "::1/128"},
      {"192.168.1.5/24", nullptr},  // bits past the prefix
      {"192.168.1.0/33", nullptr},
      {"::/129", nullptr},
      {"10.0.0.0/", nullptr},
      {"10.0.0.0/08", nullptr},
      {"10.0.0.0/8x", nullptr},
      {"10.0.0.0/-1", nullptr},
      {"10.0/8", nullptr},
      {"bbs.example.net/24", nullptr},
      {"", nullptr},
  };
  for (const auto& row : rows) {
    const std::optional<AddressRange> range = AddressRange::parse(row.text);
    if (row.shown == nullptr) {
      EXPECT_FALSE(range) << row.text;
    } else {
      ASSERT_TRUE(range) << row.text;
      EXPECT_EQ(range->text(), row.shown);
    }
  }
  const AddressRange lan = *AddressRange::parse("192.168.1.0/24");
  EXPECT_TRUE(lan.contains(ip("192.168.1.255")));
  EXPECT_FALSE(lan.contains(ip("192.168.2.0")));
  EXPECT_TRUE(lan.contains(ip("::ffff:192.168.1.9")));
  EXPECT_FALSE(lan.contains(ip("2001:db8::1")));
  // A prefix that ends inside a byte: 16 is 00010000 and 31 is 00011111, alike in the top four
  // bits, while 32 is 00100000 and falls outside.
  const AddressRange odd = *AddressRange::parse("172.16.0.0/12");
  EXPECT_TRUE(odd.contains(ip("172.31.0.1")));
  EXPECT_FALSE(odd.contains(ip("172.32.0.1")));
}

}  // namespace
}  // namespace hrmd::net
