/*
 * Tests one connection attempt from start to its end, with a scripted resolver and connector and a
 * poller whose clock is fake, so waits of ten seconds are checked without being spent. A test
 * first scripts what each name and address will do, then starts the attempt and lets runToEnd poll
 * it, then reads the state, the failure and the elapsed fake time. A connected socket belongs to
 * the attempt until takeSocket hands it over, after which the test closes it through the
 * connector.
 */
#include "net/connection_attempt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "net/attempt_loop.h"
#include "support/test_network.h"

namespace hrmd::net {
namespace {

using testing::Connecting;
using testing::JumpingPoller;
using testing::runToEnd;
using testing::ScriptedConnector;
using testing::TestResolver;

// The attempt is declared last and so destroyed first: ending it may close a socket or cancel a
// query, which needs the connector and resolver still alive.
struct AttemptFixture : ::testing::Test {
  TestResolver resolver;
  ScriptedConnector connector;
  AddressRules rules;
  JumpingPoller poller;
  ConnectionAttempt attempt{resolver, connector, rules};

  // May be called again on the same attempt once the last one has ended; names, scripts and rules
  // carry over between runs.
  void run(const std::string& host, int port = 23, double wait = 10) {
    attempt.start(host, port, wait, poller.now());
    runToEnd(attempt, resolver, poller);
  }
};

// A literal address must leave the resolver unasked, and a connection that completes must not move
// the fake clock.
TEST_F(AttemptFixture, AnAddressAsWrittenIsConnectedWithoutTheResolver) {
  connector.script("192.0.2.1:2323", {Connecting::kConnects, ""});
  run("192.0.2.1", 2323);
  ASSERT_EQ(attempt.state(), ConnectionAttempt::State::kConnected);
  EXPECT_EQ(attempt.address().text(), "192.0.2.1");
  EXPECT_TRUE(resolver.asked().empty());
  const int fd = attempt.takeSocket();
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(poller.jumps().empty());
  connector.close(fd);
}

// Every address of a name in turn, IPv6 and IPv4, until one connects:
// the first never completes and gets half the wait, the next the rest.
TEST_F(AttemptFixture, EachAddressOfANameIsTriedInTurnWithinOneWait) {
  resolver.add("bbs.example.net", {"2001:db8::1", "192.0.2.1", "192.0.2.2"});
  connector.script("[2001:db8::1]:23", {Connecting::kNeverCompletes, ""});
  connector.script("192.0.2.1:23", {Connecting::kRefused, ""});
  connector.script("192.0.2.2:23", {Connecting::kConnects, ""});
  const double start = poller.now();
  run("bbs.example.net");
  ASSERT_EQ(attempt.state(), ConnectionAttempt::State::kConnected);
  EXPECT_EQ(attempt.address().text(), "192.0.2.2");
  EXPECT_EQ(connector.started(),
            (std::vector<std::string>{"[2001:db8::1]:23", "192.0.2.1:23", "192.0.2.2:23"}));
  // A third of 10 s for the first of three addresses.
  ASSERT_EQ(poller.jumps().size(), 1u);
  EXPECT_NEAR(poller.jumps()[0] - start, 10.0 / 3, 1e-9);
  // The silent and the refused socket are closed by the attempt; the third is still open and is
  // taken and closed below.
  EXPECT_EQ(connector.closed(), 2);
  connector.close(attempt.takeSocket());
}

// The seconds column follows from how the wait is shared out. With two addresses a silent first
// one gets 10 / 2 = 5 s, and a refusal after it adds nothing, so the row ends at 5. A refusal
// first costs no time, which leaves the whole 10 s to the silent second.
TEST_F(AttemptFixture, TheWaysAnAttemptFailsAreToldApart) {
  const struct {
    const char* name;
    std::vector<Connecting> addresses;  // of bbs.example.net: 192.0.2.1, .2 ...
    Outcome outcome;
    const char* detail;
    double seconds;  // of the fake clock
  } rows[] = {
      {"refused at once",
       {Connecting::kRefusedAtOnce},
       Outcome::kRefused,
       "192.0.2.1:23: Connection refused",
       0},
      {"refused", {Connecting::kRefused}, Outcome::kRefused, "192.0.2.1:23: Connection refused", 0},
      {"never completes",
       {Connecting::kNeverCompletes},
       Outcome::kNoAnswer,
       "192.0.2.1:23: no answer within the wait",
       10},
      // The last address tried says how the whole attempt ended.
      {"silent then refused",
       {Connecting::kNeverCompletes, Connecting::kRefused},
       Outcome::kRefused,
       "192.0.2.2:23: Connection refused",
       5},
      {"refused then silent",
       {Connecting::kRefused, Connecting::kNeverCompletes},
       Outcome::kNoAnswer,
       "192.0.2.2:23: no answer within the wait",
       10},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh fakes for every row, so that addresses, scripts and clock of one row cannot leak into
    // the next.
    TestResolver names;
    ScriptedConnector scripted;
    JumpingPoller clock;
    std::vector<std::string> addresses;
    for (size_t i = 0; i < row.addresses.size(); ++i) {
      const std::string address = "192.0.2." + std::to_string(i + 1);
      addresses.push_back(address);
      scripted.script(address + ":23", {row.addresses[i], ""});
    }
    names.add("bbs.example.net", addresses);
    ConnectionAttempt failing(names, scripted, rules);
    const double start = clock.now();
    failing.start("bbs.example.net", 23, 10, start);
    runToEnd(failing, names, clock);
    ASSERT_EQ(failing.state(), ConnectionAttempt::State::kFailed);
    EXPECT_EQ(failing.failure(), row.outcome);
    EXPECT_EQ(failing.detail(), row.detail);
    EXPECT_NEAR(clock.now() - start, row.seconds, 1e-9);
    // An ended attempt has nothing left to wait for: no descriptor and no deadline.
    EXPECT_FALSE(failing.watch());
    EXPECT_FALSE(failing.deadline());
  }
}

// The name was never added to the resolver. No connection may be started for it.
TEST_F(AttemptFixture, ANameThatDoesNotResolveIsNotFound) {
  run("gone.example.net");
  ASSERT_EQ(attempt.state(), ConnectionAttempt::State::kFailed);
  EXPECT_EQ(attempt.failure(), Outcome::kNameNotFound);
  EXPECT_EQ(attempt.detail(), "gone.example.net: not found");
  EXPECT_TRUE(connector.started().empty());
}

// A name server that never answers holds the attempt no longer than its
// wait, and its query is given up.
TEST_F(AttemptFixture, ANameNeverAnsweredEndsWithTheWait) {
  // Both the outcome and the time matter here: the name counts as not found, as in the test above,
  // but the detail tells a silent server from a name that does not exist.
  resolver.neverAnswer("slow.example.net");
  const double start = poller.now();
  run("slow.example.net", 23, 10);
  EXPECT_EQ(attempt.failure(), Outcome::kNameNotFound);
  EXPECT_EQ(attempt.detail(), "slow.example.net: the name servers did not answer within the wait");
  EXPECT_DOUBLE_EQ(poller.now() - start, 10);
  EXPECT_EQ(resolver.cancelled(), 1);
}

// The rules hold after resolution: a public name that resolves to a private
// address is not tried, nor an address written as one; a range allowed is.
TEST_F(AttemptFixture, AnAddressTheRulesRefuseIsNeverTried) {
  resolver.add("inside.example.net", {"10.0.0.5"});
  run("inside.example.net");
  EXPECT_EQ(attempt.failure(), Outcome::kNotAllowed);
  EXPECT_EQ(attempt.detail(), "10.0.0.5 is a private address");
  run("::ffff:127.0.0.1");
  EXPECT_EQ(attempt.failure(), Outcome::kNotAllowed);
  EXPECT_EQ(attempt.detail(), "::ffff:127.0.0.1 is a loopback address");
  EXPECT_TRUE(connector.started().empty());

  // Of a name's addresses, those allowed are tried.
  resolver.add("mixed.example.net", {"192.168.1.9", "192.0.2.1"});
  connector.script("192.0.2.1:23", {Connecting::kConnects, ""});
  run("mixed.example.net");
  EXPECT_EQ(attempt.state(), ConnectionAttempt::State::kConnected);
  connector.close(attempt.takeSocket());

  // The rules are changed after the attempt was built and still apply to its next start, so the
  // attempt must refer to the caller's rules and not keep a copy.
  rules.allow(*AddressRange::parse("10.0.0.0/8"));
  connector.script("10.0.0.5:23", {Connecting::kConnects, ""});
  run("inside.example.net");
  EXPECT_EQ(attempt.state(), ConnectionAttempt::State::kConnected);
  EXPECT_EQ(connector.started(), (std::vector<std::string>{"192.0.2.1:23", "10.0.0.5:23"}));
  connector.close(attempt.takeSocket());
}

// Neither attempt is run to its end; the inner block destroys both in the middle of their work,
// one while connecting and one while resolving.
TEST_F(AttemptFixture, AnAttemptEndedEarlyClosesItsSocketAndGivesUpItsName) {
  connector.script("192.0.2.1:23", {Connecting::kNeverCompletes, ""});
  resolver.neverAnswer("slow.example.net");
  {
    ConnectionAttempt connecting(resolver, connector, rules);
    connecting.start("192.0.2.1", 23, 10, poller.now());
    EXPECT_EQ(connecting.state(), ConnectionAttempt::State::kConnecting);
    ASSERT_TRUE(connecting.watch());
    // A pending connect reports its completion by the socket becoming writable, hence POLLOUT.
    EXPECT_EQ(connecting.watch()->events, POLLOUT);
    ConnectionAttempt resolving(resolver, connector, rules);
    resolving.start("slow.example.net", 23, 10, poller.now());
    EXPECT_EQ(resolving.state(), ConnectionAttempt::State::kResolving);
  }
  // One of each: the connecting attempt held a socket but no query, the resolving one a query but
  // no socket.
  EXPECT_EQ(connector.closed(), 1);
  EXPECT_EQ(resolver.cancelled(), 1);
}

// Pins the text of every outcome used in this test file, and of answered and silent, which none of
// the attempts above ends with.
TEST(Outcome, EachOutcomeHasItsName) {
  EXPECT_EQ(outcomeName(Outcome::kAnswered), "answered");
  EXPECT_EQ(outcomeName(Outcome::kSilent), "silent");
  EXPECT_EQ(outcomeName(Outcome::kRefused), "refused");
  EXPECT_EQ(outcomeName(Outcome::kNoAnswer), "no answer");
  EXPECT_EQ(outcomeName(Outcome::kNameNotFound), "name not found");
  EXPECT_EQ(outcomeName(Outcome::kNotAllowed), "not allowed");
}

}  // namespace
}  // namespace hrmd::net
