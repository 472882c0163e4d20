#include "quillbrn/list/node_flags.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd::quillbrn {
namespace {

TEST(NodeFlagsTest, ReadsTheTelnetAddressAsTheInternetFlagsGiveIt) {
  const std::string host63 = std::string(55, 'a') + ".example";  // 63 characters
  const std::string host60 = std::string(56, 'h') + ".net";
  const std::string host57 = std::string(53, 'h') + ".net";
  const std::string unreachable =
      " is a loopback or unspecified address, which no caller can reach";
  const std::string kNoHost = "ITN names no host, there is no INA flag, and the system name ";
  const std::string host64label = std::string(64, 'm') + ".net";
  const struct {
    std::string flags;
    const char* systemName;
    std::string host;  // empty: no address
    int port;
    std::string problem;  // the -v note, less "; no telnet address"
  } rows[] = {
      // ITN with and without a port, at the INA address.
      {"CM,ITN,INA:bbs.example.net,IBN,U,MY", "Quiet_Mill", "bbs.example.net", 23, ""},
      {"CM,ITN:2323,INA:bbs.example.net,IBN", "Quiet_Mill", "bbs.example.net", 2323, ""},
      // A host of its own wins over INA's.
      {"ITN:telnet.example.net,INA:mail.example.net", "", "telnet.example.net", 23, ""},
      {"ITN:telnet.example.net:2323,INA:mail.example.net", "", "telnet.example.net", 2323, ""},
      {"ITN:192.0.2.10:2323", "", "192.0.2.10", 2323, ""},
      // INA alone, and the mail protocols, are no way for a caller in.
      {"CM,INA:bbs.example.net,IBN", "bbs.example.org", "", 23, ""},
      {"IBN:binkp.example.net,IFC,IFT,ITX,IVM,IMI:sysop@example.net", "bbs.example.org", "", 23,
       ""},
      {"IUC:sysop@example.net,ISE:sysop@example.net,IEM:sysop@example.net", "bbs.example.org", "",
       23, ""},
      // Flags are compared as written, blanks around them aside.
      {"CM,itn:bbs.example.net", "bbs.example.org", "", 23, ""},
      {"CM, ITN:2323 ,INA:bbs.example.net", "", "bbs.example.net", 2323, ""},
      // No host in the flag and no INA: the system name, when it is one.
      {"CM,ITN", "bbs.example.org", "bbs.example.org", 23, ""},
      {"ITN:2323,INA", "198.51.100.7", "198.51.100.7", 2323, ""},
      // ... and why not, when it is not.
      {"ITN", "Quiet_Mill", "", 23,
       kNoHost + "'Quiet_Mill' is no host name: it holds '_', the list's space"},
      {"ITN", "QuietMill", "", 23,
       kNoHost + "'QuietMill' is no host name: it has no dot: a host name has two labels at "
                 "least, as bbs.example.net"},
      {"ITN", "mill!.example.net", "", 23,
       kNoHost + "'mill!.example.net' is no host name: it holds '!', which a host name cannot "
                 "(letters, digits, '-' and '.' only)"},
      {"ITN", "mill..example.net", "", 23,
       kNoHost + "'mill..example.net' is no host name: it has an empty label (two dots, or a dot "
                 "first or last)"},
      {"ITN", "-mill.example.net", "", 23,
       kNoHost + "'-mill.example.net' is no host name: a label of it begins or ends with '-'"},
      {"ITN", host64label.c_str(), "", 23,
       kNoHost + "'" + host64label +
           "' is no host name: a label of it is longer than 63 characters"},
      {"ITN", "192.0.2.999", "", 23,
       kNoHost +
           "'192.0.2.999' is no host name: its last label is a number, and it is no IP address"},
      {"ITN", "mill.example.n", "", 23,
       kNoHost + "'mill.example.n' is no host name: its last label is one letter"},
      {"ITN", "", "", 23, kNoHost + "'' is no host name: it is empty"},
      // The first ITN counts; flags after U are flags all the same.
      {"ITN,ITN:24", "bbs.example.org", "bbs.example.org", 23, ""},
      {"CM,U,ITN:2323,INA:bbs.example.net", "", "bbs.example.net", 2323, ""},
      // A port of INA belongs to a mail protocol.
      {"ITN,INA:bbs.example.net:24554", "", "bbs.example.net", 23, ""},
      // IPv6: in brackets before a port, or alone.
      {"ITN:[2001:db8::1]:2323", "", "2001:db8::1", 2323, ""},
      {"ITN:[2001:db8::1]", "", "2001:db8::1", 23, ""},
      {"ITN:2001:db8::1", "", "2001:db8::1", 23, ""},
      {"ITN:2323,INA:[2001:db8::7]", "", "2001:db8::7", 2323, ""},
      {"ITN,INA:2001:db8::7", "", "2001:db8::7", 23, ""},
      // Bad hosts and ports give no address and say why.
      {"ITN:bad_host!", "bbs.example.org", "", 23,
       "ITN host 'bad_host!' is not a host name or an IP address"},
      {"ITN:062.1.2.3", "", "", 23, "ITN host '062.1.2.3' is not a host name or an IP address"},
      {"ITN,INA:bad..example.net", "bbs.example.org", "", 23,
       "INA 'bad..example.net' is not a host name or an IP address"},
      {"ITN:99999,INA:bbs.example.net", "", "", 23,
       "ITN port '99999' is not a port number (1 to 65535)"},
      {"ITN:bbs.example.net:0", "", "", 23, "ITN port '0' is not a port number (1 to 65535)"},
      {"ITN:bbs.example.net:99999999999", "", "", 23,
       "ITN port '99999999999' is not a port number (1 to 65535)"},
      // 2^64 + 2323: digits past the width would wrap round to a port.
      {"ITN:bbs.example.net:18446744073709553939", "", "", 23,
       "ITN port '18446744073709553939' is not a port number (1 to 65535)"},
      {"ITN:bbs.example.net:65535", "", "bbs.example.net", 65535, ""},
      {"ITN:bbs.example.net:65536", "", "", 23,
       "ITN port '65536' is not a port number (1 to 65535)"},
      // A port is five digits at most, leading zeros and all.
      {"ITN:bbs.example.net:00023", "", "bbs.example.net", 23, ""},
      {"ITN:bbs.example.net:000023", "", "", 23,
       "ITN port '000023' is not a port number (1 to 65535)"},
      {"ITN:bbs.example.net:23x", "", "", 23, "ITN port '23x' is not a port number (1 to 65535)"},
      {"ITN:[2001:db8::1", "", "", 23, "ITN '[2001:db8::1' is not host:port"},
      {"ITN:[2001:db8::1]x", "", "", 23, "ITN '[2001:db8::1]x' is not host:port"},
      {"ITN:[2001:db8::1]2323", "", "", 23, "ITN '[2001:db8::1]2323' is not host:port"},
      {"ITN:\x1b[2J.example.net", "", "", 23,
       "ITN host '\\x1b[2J.example.net' is not a host name or an IP address"},
      // The address must fit the record screen's 63 columns, port and all.
      {"ITN:" + host63, "", host63, 23, ""},
      {"ITN:" + host63 + ":2323", "", "", 23,
       "telnet address '" + host63 +
           ":2323' is longer than the 63 characters a record screen "
           "shows"},
      {"ITN:" + host60 + ":65535", "", "", 23,
       "telnet address '" + host60 +
           ":65535' is longer than the 63 characters a record screen "
           "shows"},
      {"ITN:" + host57 + ":65535", "", host57, 65535, ""},
      {"ITN:65535,INA:" + host60, "", "", 23,
       "telnet address '" + host60 +
           ":65535' is longer than the 63 characters a record screen "
           "shows"},
      // Addresses that would take a caller's telnet program to the caller's
      // own machine, or nowhere.
      {"ITN:::", "", "", 23, "ITN host '::'" + unreachable},
      {"ITN:[::1]", "", "", 23, "ITN host '::1'" + unreachable},
      {"ITN:[::1]:2323", "", "", 23, "ITN host '::1'" + unreachable},
      {"ITN:[::ffff:127.0.0.1]:2323", "", "", 23, "ITN host '::ffff:127.0.0.1'" + unreachable},
      {"ITN:127.0.0.1:2323", "", "", 23, "ITN host '127.0.0.1'" + unreachable},
      {"ITN:127.45.1.9", "", "", 23, "ITN host '127.45.1.9'" + unreachable},
      {"ITN:0.0.0.0", "", "", 23, "ITN host '0.0.0.0'" + unreachable},
      {"ITN:127.0x1", "", "", 23, "ITN host '127.0x1'" + unreachable},
      {"ITN:bbs.localhost", "", "", 23, "ITN host 'bbs.localhost'" + unreachable},
      {"ITN:localhost", "", "", 23, "ITN host 'localhost' is not a host name or an IP address"},
      {"ITN:2323,INA:[::1]", "", "", 23, "INA host '::1'" + unreachable},
      {"ITN,INA:127.0.0.1", "", "", 23, "INA host '127.0.0.1'" + unreachable},
      {"ITN", "127.0.0.1", "", 23, "system name '127.0.0.1'" + unreachable},
      // Their neighbours are addresses like any other.
      {"ITN:[::ffff:192.0.2.1]:2323", "", "::ffff:192.0.2.1", 2323, ""},
      {"ITN:128.0.0.1", "", "128.0.0.1", 23, ""},
      {"ITN:localhost.example.net", "", "localhost.example.net", 23, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    const BoardFlags got = readBoardFlags(row.flags, row.systemName);
    EXPECT_EQ(got.telnet.host, row.host);
    EXPECT_EQ(got.telnet.port, row.port);
    EXPECT_EQ(got.telnetProblem, row.problem.empty() ? "" : row.problem + "; no telnet address");
  }
}

TEST(NodeFlagsTest, MoMarksABoardWithoutHumanCallers) {
  const struct {
    const char* flags;
    bool mailOnly;
  } rows[] = {
      {"CM,MO,IBN", true}, {"MO", true}, {"CM,XA,V34", false}, {"CM,U,MO", true},
      {"MOB,CM", false},   {"", false},  {"CM,ITN:MO", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(isMailOnly(row.flags), row.mailOnly) << row.flags;
    EXPECT_EQ(readBoardFlags(row.flags, "").mailOnly, row.mailOnly) << row.flags;
  }
  // A board that takes no callers may still give its address.
  const BoardFlags mailer = readBoardFlags("CM,MO,ITN:60177,INA:fido.example.net", "");
  EXPECT_TRUE(mailer.mailOnly);
  EXPECT_EQ(mailer.telnet.host, "fido.example.net");
  EXPECT_EQ(mailer.telnet.port, 60177);
}

}  // namespace
}  // namespace hrmd::quillbrn
