#include "text/unreachable_host.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd {
namespace {

// A caller's telnet program would take each of these for the caller's own
// machine or for none; its neighbours are boards a caller can reach.
TEST(UnreachableHost, IsTheUnspecifiedAndLoopbackAddressesInEveryForm) {
  const struct {
    std::string host;
    bool unreachable;
  } cases[] = {
      // IPv4: all of 0.0.0.0/8 and 127.0.0.0/8, in the forms resolvers read.
      {"0.0.0.0", true},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.1", true},
      {"0x7f.0.0.1", true},
      {"0177.0.0.1", true},
      {"2130706433", true},
      {"0", true},
      {"127.0x1", true},
      {"0.0.0.1", true},
      {"0.255.255.255", true},
      {"1.0.0.0", false},
      {"126.255.255.255", false},
      {"128.0.0.1", false},
      {"192.0.2.1", false},
      {"127.0.0.1.example.net", false},
      {"127.0.0.256", false},
      // IPv6: ::/96 however written (:: and ::1, and the IPv4-compatible
      // ones), and the IPv4 ones mapped.
      {"::", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0::0", true},
      {"::ffff:127.0.0.1", true},
      {"::FFFF:7f00:1", true},
      {"::ffff:0.0.0.0", true},
      {"::2", true},
      {"::192.0.2.1", true},
      {"::1:0:0", false},
      {"::ffff:0.1.2.3", true},
      {"::ffff:192.0.2.1", false},
      {"::fffe:127.0.0.1", false},
      {"2001:db8::1", false},
      {"1::", false},
      {"::1%lo", false},  // not an address at all: the readers refuse it
      // The names that resolve to loopback.
      {"localhost", true},
      {"LocalHost", true},
      {"localhost.", true},
      {"bbs.localhost", true},
      {"BBS.LOCALHOST.", true},
      {"localhost.localdomain", true},
      {"LOCALHOST4", true},
      {"localhost4.localdomain4", true},
      {"localhost6.localdomain6.", true},
      {"ip6-localhost", true},
      {"ip6-loopback.localdomain", true},
      {"ip6-allnodes", false},
      {"bbs.localdomain", false},
      {"localhost.example.net", false},
      {"notlocalhost", false},
      {"bbs.example.net", false},
      // Text with a NUL or a blank inside is no address of these.
      {std::string("127.0.0.1\0.example.net", 22), false},
      {std::string("::1\0x", 5), false},
      {"127.0.0.1 x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isUnreachableHost(c.host), c.unreachable) << '"' << c.host << '"';
  }
}

}  // namespace
}  // namespace hrmd
