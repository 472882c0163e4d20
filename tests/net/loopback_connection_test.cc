// The connection layer for real: c-ares asking a name server on loopback
// that the test starts (and reading a hosts file), the system's sockets
// connecting to boards on loopback, and the system's poll.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "net/ares_resolver.h"
#include "net/attempt_loop.h"
#include "net/connection_attempt.h"
#include "net/connector.h"
#include "net/poller.h"
#include "support/fake_name_server.h"
#include "support/loopback_boards.h"
#include "support/scratch_directory.h"

namespace hrmd::net {
namespace {

using testing::BoardKind;
using testing::FakeNameServer;
using testing::LoopbackBoards;
using testing::runToEnd;

// The answer c-ares gives, through the loop a caller runs.
Resolution resolveWith(AresResolver& resolver, const std::string& host) {
  // Filled in by the callback. The loop tests it before each wait, so an answer that resolve()
  // gives at once ends the wait before it starts.
  std::optional<Resolution> answer;
  resolver.resolve(host, [&](const Resolution& r) { answer = r; });
  SystemPoller poller;
  // Bounds the whole loop, so an answer that never comes fails the test instead of hanging it.
  const double giveUp = poller.now() + 60;
  while (!answer && poller.now() < giveUp) {
    // Gathered afresh each round, since the sockets c-ares wants watched can change whenever
    // process() runs.
    std::vector<Watch> watches;
    resolver.watches(watches);
    std::vector<pollfd> fds;
    for (const Watch& w : watches) fds.push_back({w.fd, w.events, 0});
    // Sleeps no longer than the resolver's own deadline, so its retries and timeouts run even if
    // no socket stirs. With no deadline the wait is cut to a second, and the loop gets back to its
    // giveUp check.
    poller.wait(fds, resolver.deadline(poller.now()).value_or(poller.now() + 1));
    resolver.process(fds);
  }
  // Running out of time reads as a name not found with its own reason, which the callers'
  // assertions print.
  return answer.value_or(Resolution{false, {}, "no answer in 60 s"});
}

TEST(LoopbackConnection, CAresAsksTheNameServersAndTellsANameNotFound) {
  FakeNameServer server({{"bbs.example.net", {"192.0.2.10", "2001:db8::10"}}});
  AresResolver resolver(server.server());
  ASSERT_TRUE(resolver.ready()) << resolver.trouble();
  const Resolution found = resolveWith(resolver, "bbs.example.net");
  ASSERT_TRUE(found.found) << found.why;
  std::vector<std::string> texts;
  for (const IpAddress& a : found.addresses) texts.push_back(a.text());
  // The order of the two address families is not under test, so the texts are sorted: "192..."
  // comes before "2001..." by its second character.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"192.0.2.10", "2001:db8::10"}));

  const Resolution missing = resolveWith(resolver, "gone.example.net");
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.why, "not found");
}

// CARES_HOSTS names the hosts file read in place of /etc/hosts, as the
// tests of the probe's program use it; the name server is not asked.
TEST(LoopbackConnection, AHostsFileAnswersBeforeTheNameServers) {
  testing::ScratchDirectory dir(testing::Cwd::kKeep);
  {
    std::ofstream hosts(dir.file("hosts"));
    hosts << "127.0.0.1 board.example.net\n::1 board6.example.net\n";
  }
  ::setenv("CARES_HOSTS", dir.file("hosts").c_str(), 1);
  // This server knows no names, so an address found below can only come from the hosts file.
  FakeNameServer server({});
  AresResolver resolver(server.server());
  const Resolution v4 = resolveWith(resolver, "board.example.net");
  const Resolution v6 = resolveWith(resolver, "board6.example.net");
  ::unsetenv("CARES_HOSTS");
  // Checked only after the variable is unset: a failed ASSERT leaves the test at once, and
  // CARES_HOSTS would stay set for later tests in this process.
  ASSERT_TRUE(v4.found) << v4.why;
  ASSERT_EQ(v4.addresses.size(), 1u);
  EXPECT_EQ(v4.addresses[0].text(), "127.0.0.1");
  ASSERT_TRUE(v6.found) << v6.why;
  EXPECT_EQ(v6.addresses[0].text(), "::1");
}

TEST(LoopbackConnection, TheSystemsSocketsReachBoardsAndAClosedPortOnLoopback) {
  LoopbackBoards boards;
  const int banner = boards.add(BoardKind::kBanner);
  const int v6 = boards.add(BoardKind::kBanner, "::1");
  boards.serve();
  const int closed = LoopbackBoards::closedPort();
  FakeNameServer server({{"board.example.net", {"127.0.0.1"}}, {"board6.example.net", {"::1"}}});
  AresResolver resolver(server.server());
  SystemConnector connector;
  SystemPoller poller;
  AddressRules rules;

  // Loopback is never reached unless the sysop allows it.
  ConnectionAttempt refused(resolver, connector, rules);
  refused.start("board.example.net", banner, 30, poller.now());
  runToEnd(refused, resolver, poller);
  EXPECT_EQ(refused.failure(), Outcome::kNotAllowed);
  EXPECT_EQ(refused.detail(), "127.0.0.1 is a loopback address");

  rules.allow(*AddressRange::parse("127.0.0.0/8"));
  rules.allow(*AddressRange::parse("::1/128"));
  for (const auto& [host, port] :
       {std::pair<std::string, int>{"board.example.net", banner}, {"board6.example.net", v6}}) {
    ConnectionAttempt attempt(resolver, connector, rules);
    attempt.start(host, port, 30, poller.now());
    runToEnd(attempt, resolver, poller);
    ASSERT_EQ(attempt.state(), ConnectionAttempt::State::kConnected) << host << attempt.detail();
    // The descriptor is the test's from here on, so the loop body closes it itself.
    const int fd = attempt.takeSocket();
    pollfd in{fd, POLLIN, 0};
    // Gives the banner up to 30000 ms to arrive, so the recv below has a byte to read however late
    // the board sends it.
    ASSERT_EQ(::poll(&in, 1, 30000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 1);
    EXPECT_EQ(byte, LoopbackBoards::kBannerText[0]);
    ::close(fd);
  }

  // The address is allowed by now and the name resolves, so the failure comes from the connect and
  // not from the rules, unlike the first attempt.
  ConnectionAttempt closedPort(resolver, connector, rules);
  closedPort.start("board.example.net", closed, 30, poller.now());
  runToEnd(closedPort, resolver, poller);
  EXPECT_EQ(closedPort.failure(), Outcome::kRefused);
  // The port is picked at run time, so the expected text is put together here.
  EXPECT_EQ(closedPort.detail(), "127.0.0.1:" + std::to_string(closed) + ": Connection refused");
}

}  // namespace
}  // namespace hrmd::net
