// The telnet gateway over the door's real host and transport on a socket
// pair (the caller's end the test's), boards of the connection layer's
// test network (support/test_network.h), and a fake clock that jumps to
// each wait's deadline once nothing is ready: calling, each failure, the
// ways back, the limits and the log lines, with no real wait.
#include "gateway/telnet_gateway.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/end_of_call.h"
#include "session/host_caller_side.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/recording_log.h"
#include "support/test_network.h"
#include "terminal/fd_transport.h"
#include "terminal/stream_host.h"

namespace hrmd::testing {
namespace {

// Polls for real without waiting; when nothing is ready the door's fake
// clock jumps to the deadline. `beforeWait`, when set, runs first each time
// (a test's caller typing in the middle of the call).
class ClockPoller : public net::Poller {
 public:
  explicit ClockPoller(FakeClock& clock) : clock_(clock) {}
  double now() override { return clock_.now(); }
  int wait(std::vector<pollfd>& fds, double deadline) override {
    if (beforeWait) beforeWait();
    const int ready = ::poll(fds.data(), fds.size(), 0);
    if (ready != 0) return ready;
    if (deadline > clock_.now()) clock_.waitUntil(deadline);
    return 0;
  }
  std::function<void()> beforeWait;

 private:
  FakeClock& clock_;
};

constexpr char kAddress[] = "bbs.example.net:2323";
constexpr char kReached[] = "192.0.2.1:2323";
const std::string kIacIac = "\xff\xff";

class GatewayCall : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    caller_ = pair[0];
    doorEnd_ = pair[1];
    resolver_.add("bbs.example.net", {"192.0.2.1"});
    resolver_.add("inside.example.net", {"10.0.0.5"});
    options_.values.minutesLeft = 60;
    options_.values.ansi = true;
  }
  void TearDown() override {
    if (keyer_.joinable()) keyer_.join();
    if (caller_ >= 0) ::close(caller_);
    if (doorEnd_ >= 0) ::close(doorEnd_);
    caller_ = doorEnd_ = -1;
  }
  // Calls kAddress (or `address`) with what the caller typed before; the
  // call's end, none when it returned.
  std::optional<CallEnd> call(const std::string& typed, const std::string& address = kAddress) {
    if (!typed.empty()) (void)!::write(caller_, typed.data(), typed.size());
    FdTransport transport(doorEnd_, doorEnd_, clock_);
    StreamHost host(session_, transport, clock_, options_);
    host.startSession();
    Door door(session_, host, clock_, console_, log_);
    HostCallerSide side(host, transport);
    TelnetGateway gateway(settings_, side, resolver_, connector_, poller_);
    try {
      gateway.callBoard(door, address, 7);
      host.flush();
    } catch (const EndOfCall& end) {
      return end.reason;
    }
    return std::nullopt;
  }
  // Once the caller's end received `text`, the caller types `key` (the
  // door is waiting for one in its own wait, which is the kernel's): read
  // by a thread of the test's, whose bytes received() gives first.
  void keyAfter(std::string text, std::string key) {
    keyer_ = std::thread([this, text = std::move(text), key = std::move(key)] {
      char chunk[4096];
      while (seen_.find(text) == std::string::npos) {
        pollfd p{caller_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return;
        const ssize_t n = ::read(caller_, chunk, sizeof chunk);
        if (n <= 0) return;
        seen_.append(chunk, static_cast<size_t>(n));
      }
      (void)!::write(caller_, key.data(), key.size());
    });
  }
  // What the caller's end received.
  std::string received() {
    if (keyer_.joinable()) keyer_.join();
    std::string bytes = std::move(seen_);
    seen_.clear();
    char chunk[65536];
    for (ssize_t n; (n = ::recv(caller_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
      bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
  }
  // What the board's end received, read at each wait (the board's end
  // closes with the call).
  const std::string& boardGot() const { return boardGot_; }
  void board(ScriptedConnector::Script script, const std::string& where = kReached) {
    connector_.script(where, std::move(script));
  }
  // The caller types `keys` at the `wait`th wait after the board answered.
  void typeWhileConnected(int wait, std::string keys) {
    typed_.push_back({wait, std::move(keys)});
    poller_.beforeWait = [this] {
      const int peer = connector_.lastPeer();
      if (peer < 0) return;
      char chunk[4096];
      for (ssize_t n; (n = ::recv(peer, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
        boardGot_.append(chunk, static_cast<size_t>(n));
      }
      ++connectedWaits_;
      for (const auto& [at, typed] : typed_) {
        if (at == connectedWaits_) (void)!::write(caller_, typed.data(), typed.size());
      }
    };
  }

  FakeClock clock_;
  ClockPoller poller_{clock_};
  TestResolver resolver_;
  ScriptedConnector connector_;
  GatewaySettings settings_;
  StreamHostOptions options_;
  DoorSession session_;
  RecordingConsole console_;
  RecordingLog log_;
  int caller_ = -1;
  int doorEnd_ = -1;
  std::vector<std::pair<int, std::string>> typed_;
  int connectedWaits_ = 0;
  std::string boardGot_;
  std::thread keyer_;
  std::string seen_;
};

TEST_F(GatewayCall, TheBoardsBytesAndTheCallersKeysPassUnchangedUntilCtrlRightBracket) {
  // The board's negotiation (WILL ECHO, DO TTYPE), then data with a 255.
  board({Connecting::kConnects,
         "\xff\xfb\x01\xff\xfd\x18"
         "Hi\x1b[1m\xb0" +
             kIacIac + "!"});
  typeWhileConnected(3, "ab\xff");
  typeWhileConnected(4,
                     "\x1d"
                     "late");
  // Keys typed while calling are no board's.
  EXPECT_EQ(call("early"), std::nullopt);
  const std::string out = received();
  EXPECT_NE(out.find("Calling bbs.example.net:2323 ...\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Press Ctrl-] to give up.\r\n"), std::string::npos);
  EXPECT_NE(out.find("Connected. Press Ctrl-] to come back here.\r\n\r\n"), std::string::npos);
  EXPECT_NE(out.find("Hi\x1b[1m\xb0\xff!"), std::string::npos) << out;
  // The answers (DO ECHO, WILL TTYPE), then the keys, the 255 doubled.
  EXPECT_EQ(boardGot(),
            "\xff\xfd\x01\xff\xfb\x18"
            "ab" +
                kIacIac);
  EXPECT_EQ(connector_.closed(), 1);
  ASSERT_EQ(log_.lines.size(), 2u);
  EXPECT_EQ(log_.lines[0], "gateway start: record 7, bbs.example.net:2323");
  EXPECT_EQ(log_.lines[1],
            "gateway end: record 7, 192.0.2.1:2323, the caller came back (Ctrl-]), lasted 0 "
            "seconds, 16 bytes from the board, 10 bytes to it");
}

TEST_F(GatewayCall, OnRawTelnetTheCallersSideDoublesA255AndTakesItsCommandsOut) {
  options_.telnet = true;
  board({Connecting::kConnects, "x" + kIacIac + "y"});
  // The caller's client: a 255 as IAC IAC, and a NOP of its own.
  typeWhileConnected(2, "a" + kIacIac +
                            "\xff\xf1"
                            "b");
  typeWhileConnected(3, "\x1d");
  EXPECT_EQ(call(""), std::nullopt);
  EXPECT_NE(received().find("x" + kIacIac + "y"), std::string::npos);
  EXPECT_EQ(boardGot(), "a" + kIacIac + "b");
}

// Each failure: one line saying why, then a key, and the call returns to
// the record screen; the log's end line says why for the sysop.
TEST_F(GatewayCall, ABoardThatCannotBeReachedIsOneLineAndAKey) {
  const struct {
    const char* address;
    std::optional<Connecting> board;
    std::vector<int> ports;
    const char* line;
    const char* logged;
  } cases[] = {
      {kAddress,
       Connecting::kRefused,
       {},
       "Not connected: refused.",
       "not connected: refused (192.0.2.1:2323: Connection refused)"},
      {kAddress,
       Connecting::kNeverCompletes,
       {},
       "Not connected: no answer.",
       "not connected: no answer (192.0.2.1:2323: no answer within the wait)"},
      {"nowhere.example.net",
       std::nullopt,
       {},
       "Not connected: name not found.",
       "not connected: name not found (nowhere.example.net: not found)"},
      {"inside.example.net",
       std::nullopt,
       {},
       "Not connected: not allowed.",
       "not connected: not allowed (10.0.0.5 is a private address)"},
      {kAddress,
       Connecting::kConnects,
       {23},
       "Not connected: not allowed.",
       "not connected: not allowed (port 2323 is not among those allowed)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log_.lines.clear();
    if (c.board) board({*c.board, ""});
    settings_.ports = c.ports;
    const double start = clock_.now();
    keyAfter("Press a key to go back.\r\n", " ");
    EXPECT_EQ(call("", c.address), std::nullopt);
    EXPECT_NE(received().find(std::string(c.line) + " Press a key to go back.\r\n"),
              std::string::npos);
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_NE(log_.lines[1].find(std::string(", ") + c.logged + ", lasted "), std::string::npos)
        << log_.lines[1];
    // Never longer than the wait.
    EXPECT_LE(clock_.now() - start, settings_.connectSeconds);
  }
}

TEST_F(GatewayCall, CtrlRightBracketWhileCallingGivesUpAtOnce) {
  board({Connecting::kNeverCompletes, ""});
  const double start = clock_.now();
  EXPECT_EQ(call("\x1d"), std::nullopt);
  EXPECT_EQ(clock_.now(), start);
  EXPECT_EQ(received().find("Not connected"), std::string::npos);
  ASSERT_EQ(log_.lines.size(), 2u);
  EXPECT_NE(log_.lines[1].find("the caller gave up calling (Ctrl-])"), std::string::npos);
}

TEST_F(GatewayCall, TheBoardHangingUpIsSaidAfterItsLastBytes) {
  board({Connecting::kConnects, "Goodbye!\r\n", true});
  keyAfter("Press a key to go back.\r\n", " ");
  EXPECT_EQ(call(""), std::nullopt);
  const std::string out = received();
  const size_t last = out.find("Goodbye!\r\n");
  ASSERT_NE(last, std::string::npos) << out;
  EXPECT_NE(out.find("\r\n\x1b[1;34mThe board hung up. Press a key to go back.\r\n", last),
            std::string::npos)
      << out;
  EXPECT_NE(log_.lines[1].find(", the board hung up, "), std::string::npos);
}

// The limits while connected to a silent board: the gateway's own (back to
// the record), the caller's time and the idle time (both end the door),
// and the caller hanging up; each noted in the log's end line.
TEST_F(GatewayCall, EachLimitEndsACallAtItsMoment) {
  const struct {
    const char* name;
    int gatewayMinutes;
    int16_t minutesLeft;
    bool hangUp;
    std::optional<CallEnd> end;
    double seconds;
    const char* logged;
  } cases[] = {
      {"gateway minutes", 2, 60, false, std::nullopt, 120, "the gateway's time limit"},
      {"caller's time", 0, 1, false, CallEnd::kTimeUp, 60, "the caller's time used up"},
      {"idle", 0, 60, false, CallEnd::kIdleTimeOut, 300, "idle time-out"},
      {"hang-up", 0, 60, true, CallEnd::kHungUp, 0, "hang-up or signal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    log_.lines.clear();
    session_ = DoorSession{};
    settings_.minutes = c.gatewayMinutes;
    options_.values.minutesLeft = c.minutesLeft;
    board({Connecting::kConnects, "Welcome\r\n"});
    typed_.clear();
    connectedWaits_ = 0;
    if (c.hangUp) {
      poller_.beforeWait = [&] {
        if (connector_.lastPeer() >= 0 && caller_ >= 0) {
          ::close(caller_);
          caller_ = -1;
        }
      };
    } else {
      typeWhileConnected(1000000, "");  // nothing typed after the connection
    }
    const double start = clock_.now();
    if (!c.end) keyAfter("Press a key to go back.\r\n", " ");
    EXPECT_EQ(call(""), c.end);
    EXPECT_NEAR(clock_.now() - start, c.seconds, 0.01);
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_NE(log_.lines[1].find(std::string(", ") + c.logged + ", lasted "), std::string::npos)
        << log_.lines[1];
    if (c.end == CallEnd::kTimeUp) {
      EXPECT_NE(received().find("Your time for this call is used up.\r\n"), std::string::npos);
    }
    EXPECT_GE(connector_.closed(), 1);
  }
}

// A board that sends faster than the caller takes is not read past what
// the buffer holds: the door's memory stays the same however much waits.
TEST_F(GatewayCall, ACallerWhoTakesNothingHoldsTheBoardBack) {
  board({Connecting::kConnects, ""});
  size_t offered = 0;
  poller_.beforeWait = [&] {
    const int peer = connector_.lastPeer();
    if (peer < 0) return;
    const std::string art(65536, '\xdb');
    for (ssize_t n; (n = ::send(peer, art.data(), art.size(), MSG_DONTWAIT)) > 0;) offered += n;
  };
  EXPECT_EQ(call(""), CallEnd::kIdleTimeOut);
  const uint64_t taken = std::stoull(log_.lines[1].substr(log_.lines[1].find("seconds, ") + 9));
  int pending = 0;
  ::ioctl(caller_, FIONREAD, &pending);
  const std::string got = received();
  // Read from the board: what reached the caller's socket, and at most one
  // buffer more.
  EXPECT_GT(offered, taken + TelnetGateway::kBufferBytes);
  EXPECT_LE(taken, got.size() + TelnetGateway::kBufferBytes);
}

}  // namespace
}  // namespace hrmd::testing
