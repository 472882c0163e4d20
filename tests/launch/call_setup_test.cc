// The start's look at the caller's connection: what the log says when no
// caller is on it, and whether standard error is the caller's screen.
#include "launch/call_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace hrmd::testing {
namespace {

TEST(NoCaller, SaysWhatWasSeenAndWhyTheDropFilesSocketWasNotUsed) {
  const std::string end = " is at its end before the first key";
  const std::string cure =
      ": give -H and the socket the BBS hands over, or use the BBS's standard I/O mode";
  const struct {
    const char* name;
    int socketOption;  // -H; -1: none
    bool local;
    int dropSocket;  // DOOR32.SYS line 2 with line 1 = 2; -1: none
    bool dropSocketOpen;
    bool dropSocketIsSocket;
    Connection connection;
    std::string text;
  } cases[] = {
      {"StandardInputAlone", -1, false, -1, false, false, {}, "standard input" + end},
      {"DropFileSocketNotOpen",
       -1,
       false,
       5,
       false,
       false,
       {},
       "standard input" + end + "; DOOR32.SYS line 2 names socket 5, which is not open" + cure},
      {"DropFileSocketAFile",
       -1,
       false,
       7,
       true,
       false,
       {},
       "standard input" + end + "; DOOR32.SYS line 2 names socket 7, which is not a socket" + cure},
      // A live socket the door passed over (standard input a terminal):
      // not the cause, so not named.
      {"DropFileSocketLive", -1, false, 5, true, true, {}, "standard input" + end},
      // Local mode never takes the drop file's socket.
      {"LocalMode", -1, true, 5, false, false, {}, "standard input" + end},
      {"SocketOfTheOption", 9, false, -1, false, false, {9, 9, false}, "socket 9 (-H)" + end},
      // -H wins over the drop file, whose socket is then not the cause.
      {"SocketOfTheOptionOverTheDropFile",
       9,
       false,
       5,
       false,
       false,
       {9, 9, false},
       "socket 9 (-H)" + end},
      {"SocketOfTheDropFile",
       -1,
       false,
       5,
       true,
       true,
       {5, 5, false},
       "socket 5 (DOOR32.SYS line 2)" + end},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.socket = c.socketOption;
    line.local = c.local;
    DropFileValues drop;
    drop.socket = c.dropSocket;
    DescriptorFacts facts;
    facts.isOpen = [&](int fd) { return fd == c.dropSocket && c.dropSocketOpen; };
    facts.isOpenSocket = [&](int fd) {
      return fd == c.dropSocket && c.dropSocketOpen && c.dropSocketIsSocket;
    };
    EXPECT_EQ(noCallerText(line, drop, c.connection, facts), c.text) << c.name;
  }
}

TEST(StandardError, IsTheCallersScreenWhenItIsTheConnectionsOwnFileOutsideLocalMode) {
  const struct {
    const char* name;
    bool local;
    Connection connection;
    int sameAsStandardError;  // the descriptor that leads where 2 does; -1: none
    bool reaches;
  } cases[] = {
      // WWIV's STDIO mode: one pseudo-terminal for all three.
      {"OneTerminalForAll", false, {}, 0, true},
      // A BBS that reads the door's output and its standard error from one pipe.
      {"OnePipeForOutputAndErrors", false, {}, 1, true},
      // Synchronet and Magicka keep standard error for their own log.
      {"TheBbssOwnLog", false, {}, -1, false},
      {"TheSysopsOwnTerminalInLocalMode", true, {}, 0, false},
      {"ASocketAndTheBbssTerminal", false, {5, 5, false}, 0, false},
      {"TheSocketItself", false, {5, 5, false}, 5, true},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.local = c.local;
    DescriptorFacts facts;
    facts.sameFile = [&](int a, int b) { return a == 2 && b == c.sameAsStandardError; };
    EXPECT_EQ(standardErrorReachesCaller(line, c.connection, facts), c.reaches) << c.name;
  }
}

TEST(StandardError, TheRealFactsTellOnePipeFromAnother) {
  int first[2], second[2];
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  const DescriptorFacts facts = realDescriptorFacts();
  EXPECT_TRUE(facts.sameFile(first[1], first[1]));
  const int copy = dup(first[1]);
  EXPECT_TRUE(facts.sameFile(first[1], copy));
  EXPECT_FALSE(facts.sameFile(first[1], second[1]));
  EXPECT_FALSE(facts.sameFile(first[1], 999));
  EXPECT_TRUE(facts.isOpen(copy));
  for (const int fd : {first[0], first[1], second[0], second[1], copy}) close(fd);
  EXPECT_FALSE(facts.isOpen(copy));
}

}  // namespace
}  // namespace hrmd::testing
