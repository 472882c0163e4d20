#include "text/host_grammar.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd {
namespace {

TEST(HostGrammar, HostNamesAndAddressesAreCheckedWhole) {
  const struct {
    std::string text;
    bool name, ipv4, ipv6;
  } rows[] = {
      {"bbs.example.net", true, false, false},
      {"The.Geek2-Grotto.example", true, false, false},
      {"xn--80ak6aa92e.xn--p1ai", true, false, false},
      {"localhost", false, false, false},  // one label: nowhere a caller can reach
      {"-.sOUNDGARDEn.-", false, false, false},
      {"bbs..example.net", false, false, false},
      {"bbs.example.net.", false, false, false},
      {".example.net", false, false, false},
      {"bbs_example.net", false, false, false},
      {"bbs example.net", false, false, false},
      {"R.D.S", false, false, false},  // a last label of one letter is no domain
      {std::string(63, 'a') + ".example", true, false, false},
      {std::string(64, 'a') + ".example", false, false, false},
      {"192.0.2.1", false, true, false},
      {"0.0.0.0", false, true, false},
      {"256.0.0.1", false, false, false},
      {"1.2.3", false, false, false},
      {"1.2.3.4.5", false, false, false},
      {"01.2.3.4", false, false, false},
      {"2001:db8::1", false, false, true},
      {"::ffff:192.0.2.1", false, false, true},
      {"2001:DB8:0:0:0:0:0:1", false, false, true},
      {"2001:db8::1%eth0", false, false, false},
      {"[2001:db8::1]", false, false, false},
      {"12345::1", false, false, false},
      {"", false, false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(isHostName(row.text), row.name) << row.text;
    EXPECT_EQ(isIpv4Address(row.text), row.ipv4) << row.text;
    EXPECT_EQ(isIpv6Address(row.text), row.ipv6) << row.text;
  }
}

// What a telnet address may name, for the builder and the door alike: the
// strings a hand-made telnet file put before a caller (no host at all, or
// a name of the caller's own machine) are none.
TEST(HostGrammar, ATelnetHostIsAHostThatIsNotTheCallersOwnMachine) {
  const struct {
    const char* host;
    bool telnet;
  } rows[] = {
      {"bbs.example.net", true},
      {"192.0.2.1", true},
      {"2001:db8::1", true},
      {":::", false},
      {".", false},
      {"..", false},
      {"-", false},
      {"-.-", false},
      {"a..b", false},
      {"127.0.0.1.", false},
      {"127.0.0.1", false},
      {"0.1.2.3", false},
      {"::1", false},
      {"::192.0.2.1", false},
      {"localhost.localdomain", false},
      {"ip6-localhost", false},
      {"ip6-loopback.localdomain", false},
      {"localhost6.localdomain6", false},
      {"bbs.localdomain", true},
  };
  for (const auto& row : rows) EXPECT_EQ(isTelnetHost(row.host), row.telnet) << row.host;
}

}  // namespace
}  // namespace hrmd
