// The telnet gateway of the real door, on loopback against a telnet board
// the test starts (support/telnet_board.h): the record screen's call line,
// calling, the board's bytes and the caller's keys through unchanged, the
// ways back and the failures, over a pseudo-terminal and over a socket
// (-H, with and without --telnet), and the door log's two lines per call.
// The board's name resolves through a hosts file of the test's own
// (CARES_HOSTS, which the door's resolver reads for /etc/hosts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/loopback_boards.h"
#include "support/scratch_directory.h"
#include "support/socket_door.h"
#include "support/telnet_board.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built door against a board on loopback and checks three views of each call: what the
// caller's end shows, what the board received, and what the door logged. The fixture must build
// the database and hosts file first, because the door started afterwards looks the board up in
// them. One helper then drives the door in a pseudo-terminal to a record screen, while another
// speaks to it over a socket pair and leaves the menu steps to its test. From there T places the
// call, and tests wait for each expected text before typing on, so no key depends on timing.
constexpr char kBoardName[] = "bbs.loopback.test";
constexpr char kPrivateName[] = "private.loopback.test";
const std::string kPrompt = recordPrompt("BBS Name");
const std::string kCallLine = "Press T to call this board now, Ctrl-] to come back";

// A database of two boards, Loop Board at `host`:`port` and Plain Board
// without a telnet address, and a hosts file naming the loopback board and
// a private one.
class GatewayTest : public ::testing::Test {
 protected:
  // Must run before a door is started, and can run again within a test: existing directories are
  // accepted and the files are rewritten. A failed assertion in here only returns from this
  // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void build(const std::string& host, int port) {
    fs::create_directories(db_);
    std::ofstream(dir_.path() / "hosts")
        << "127.0.0.1 " << kBoardName << "\n10.1.2.3 " << kPrivateName << "\n";
    // Changes the test process itself, so programs started later inherit it; the 1 replaces the
    // path left by an earlier test, whose scratch directory was another one.
    setenv("CARES_HOSTS", (dir_.path() / "hosts").c_str(), 1);
    // The temporary stream closes at the end of this statement, so the whole list is on disk
    // before quillbrn reads it. Loop Board is the second of the three lines, and the log test
    // expects it as record 2.
    std::ofstream(dir_.path() / "NODELIST.BBS", std::ios::binary)
        << "Zone,1,Zone_One,Harrow_UK,Ann_Example,Unpublished,9600,CM\r\n"
        << ",101,Loop_Board,Harrow_UK,Cy_Example,Unpublished,9600,CM,ITN:" << port
        << ",INA:" << host << "\r\n"
        << ",102,Plain_Board,Harrow_UK,Di_Example,Unpublished,9600,CM\r\n";
    const std::string command = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q -o '" +
                                db_.string() + "' '" + (dir_.path() / "NODELIST.BBS").string() +
                                "'";
    // The value is a wait status, and 0 means that the command ran and exited with 0.
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The door's options for a call with the gateway, its log in the scratch
  // directory.
  std::vector<std::string> gatewayOptions(bool allowLoopback = true) const {
    std::vector<std::string> options = {"--gateway", "--log", log_.string()};
    if (allowLoopback) options.insert(options.end(), {"--gateway-allow", "127.0.0.0/8"});
    return options;
  }
  // Keeps just the gateway's lines, in file order, so the log's other lines don't upset the counts
  // in the tests. A missing log gives an empty list.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      // After the time stamp and the door's process id.
      const size_t at = line.find("gateway ");
      if (at != std::string::npos) lines.push_back(line.substr(at));
    }
    return lines;
  }

  // Has to stay declared ahead of the two paths below: members are initialised in declaration
  // order, and both paths are made from this one.
  ScratchDirectory dir_{Cwd::kKeep};
  const fs::path db_ = dir_.path() / "db";
  const fs::path log_ = dir_.path() / "door.log";
};

// A local call in the pseudo-terminal, at the record screen of `search`
// by BBS name.
struct PtyCall {
  // Uses EXPECT because the fatal assertions can't be used in a constructor. A wait that fails is
  // recorded and the steps go on, so the first failure reported is the one to look at.
  PtyCall(const fs::path& db, const std::vector<std::string>& options,
          const std::string& search = "loop") {
    CallerStart start = localCall(db.string());
    start.argv.insert(start.argv.end(), options.begin(), options.end());
    // The optional lets the caller be created here, once the start's arguments are complete, and
    // not before the constructor's body.
    caller.emplace(start);
    EXPECT_TRUE(caller->waitFor(kMainMenuPrompt)) << caller->pendingText();
    caller->send("F");
    EXPECT_TRUE(caller->waitFor(kKeyMenuPrompt)) << caller->pendingText();
    caller->send("2");
    EXPECT_TRUE(caller->waitFor("(--------------------)")) << caller->pendingText();
    // Typed only after the empty entry field has been drawn; the carriage return ends the name.
    caller->send(search + "\r");
    EXPECT_TRUE(caller->waitFor(kPrompt)) << caller->pendingText();
  }
  std::optional<ScriptedCaller> caller;
};

TEST_F(GatewayTest, TheRecordScreenOffersTheCallOnlyWithTheGatewayAndATelnetAddress) {
  TelnetBoard board(BoardScript::kSilent);
  ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
  const std::string address = std::string(kBoardName) + ":" + std::to_string(board.port());
  {
    PtyCall on(db_, gatewayOptions());
    const std::string screen = on.caller->screenBytes();
    EXPECT_NE(screen.find(address + "\r\n"), std::string::npos);
    EXPECT_NE(screen.find("\x1b[1;32m                Press \x1b[1;36mT\x1b[1;32m to call this "
                          "board now, Ctrl-] to come back\r\n"),
              std::string::npos)
        << screen;
  }
  {
    // A board without an address has no line, and T there does nothing.
    PtyCall plain(db_, gatewayOptions(), "plain");
    EXPECT_EQ(plain.caller->screenBytes().find(kCallLine), std::string::npos);
    // Remembers how much had been shown before the keys, so that the search for "Calling" below
    // looks only at what they caused.
    const size_t before = plain.caller->bytesRead();
    // The M makes the absence of a call provable: keys are handled in order, so once the main menu
    // is up the T before it has been dealt with.
    plain.caller->send("TM");
    ASSERT_TRUE(plain.caller->waitFor(kMainMenuPrompt));
    EXPECT_EQ(plain.caller->output().substr(before).find("Calling"), std::string::npos);
  }
  PtyCall off(db_, {});
  EXPECT_EQ(off.caller->screenBytes().find(kCallLine), std::string::npos);
  const size_t before = off.caller->bytesRead();
  off.caller->send("T");
  off.caller->send("M");
  ASSERT_TRUE(off.caller->waitFor(kMainMenuPrompt));
  EXPECT_EQ(off.caller->output().substr(before).find("Calling"), std::string::npos);
  // Looks for a finished call and for one that is still open or arrives within 0.2 seconds, since
  // a call under way need not be counted as served yet.
  EXPECT_EQ(board.served() + (board.waitConnected(0.2) ? 1 : 0), 0);
}

TEST_F(GatewayTest, OverThePseudoTerminalTheBoardsBytesAndTheCallersKeysGoThroughUnchanged) {
  TelnetBoard board(BoardScript::kTelnet);
  ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
  const std::string address = std::string(kBoardName) + ":" + std::to_string(board.port());
  PtyCall call(db_, gatewayOptions());
  ScriptedCaller& caller = *call.caller;
  caller.mark();
  caller.send("T");
  ASSERT_TRUE(caller.waitFor("Calling " + address + " ...")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor("Press Ctrl-] to give up.")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor("Connected. Press Ctrl-] to come back here.")) << caller.pendingText();
  ASSERT_TRUE(caller.waitForRaw(TelnetBoard::bannerData())) << caller.pendingText();

  // Every byte a terminal sends but Ctrl-] reaches the board, and comes
  // back as its echo.
  std::string keys = "hello \x1b[A";
  // Adds 128 bytes to the nine already there, 137 in all. The last is 255, telnet's own escape
  // byte, which has to be doubled on the way to the board and made single again on the way back
  // for both checks below to hold.
  for (int b = 128; b < 256; ++b) keys += static_cast<char>(b);
  caller.mark();
  caller.send(keys);
  ASSERT_TRUE(board.waitHeard(keys)) << board.heard().data.size();
  ASSERT_TRUE(caller.waitForRaw(keys));

  // The door answered as the board's telnet client, before the keys came.
  const BoardHeard answers = board.heard();
  EXPECT_EQ(answers.terminalType, "ANSI");
  EXPECT_EQ(answers.columns, 80);
  EXPECT_EQ(answers.rows, 25);  // the pseudo-terminal's own window
  // Checks that each answer was given, not the order or that there were no others. The numbers are
  // telnet option numbers, and the WONT shows an option being turned down.
  for (const char* expected :
       {"DO 1", "DO 3", "DO 0", "WILL 0", "WILL 24", "WILL 31", "WONT 200"}) {
    EXPECT_NE(std::find(answers.answers.begin(), answers.answers.end(), expected),
              answers.answers.end())
        << expected;
  }

  caller.send("\x1d");
  ASSERT_TRUE(caller.waitFor("Resuming with record:")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(kPrompt)) << caller.pendingText();
  EXPECT_TRUE(board.waitServed(1));
  caller.send("M");
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt));
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  // The start line has the address as the list gives it, by name, while the end line has the
  // numeric address that was reached.
  EXPECT_EQ(lines[0], "gateway start: record 2, " + address);
  EXPECT_TRUE(
      lines[1].starts_with("gateway end: record 2, 127.0.0.1:" + std::to_string(board.port()) +
                           ", the caller came back (Ctrl-]), lasted "))
      << lines[1];
  // The time and the count from the board sit between the two parts matched, and are left
  // unchecked. The count to the board is compared with `raw`, not with the `data` the keys were
  // checked against.
  EXPECT_TRUE(lines[1].ends_with(" bytes from the board, " +
                                 std::to_string(board.heard().raw.size()) + " bytes to it"))
      << lines[1];
}

TEST_F(GatewayTest, TheBoardHangingUpIsSaidAndAKeyGivesTheSameRecordScreen) {
  TelnetBoard board(BoardScript::kTelnet);
  ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
  PtyCall call(db_, gatewayOptions());
  ScriptedCaller& caller = *call.caller;
  caller.send("T");
  ASSERT_TRUE(caller.waitFor(TelnetBoard::kBannerEnd + 2));
  caller.send(TelnetBoard::kHangUpRequest);
  ASSERT_TRUE(caller.waitFor("The board says goodbye.")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor("The board hung up. Press a key to go back.")) << caller.pendingText();
  caller.send(" ");
  ASSERT_TRUE(caller.waitFor("Resuming with record: 1 of 1")) << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(kPrompt));
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(", the board hung up, lasted "), std::string::npos) << lines[1];
}

TEST_F(GatewayTest, TheCallerHangingUpEndsTheDoorAndTheBoardsConnectionWithinASecond) {
  TelnetBoard board(BoardScript::kSilent);
  ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
  PtyCall call(db_, gatewayOptions());
  ScriptedCaller& caller = *call.caller;
  caller.send("T");
  ASSERT_TRUE(caller.waitFor("Connected.")) << caller.pendingText();
  // Makes sure that the board has the connection before the caller goes; the check that it was
  // served needs a call that really arrived.
  ASSERT_TRUE(board.waitConnected());
  caller.hangUp();
  // The same status as for a hang-up outside a gateway call, so a BBS sees no difference.
  EXPECT_EQ(caller.waitExit(), 3);
  EXPECT_LT(caller.lastExitWait(), 1.0);
  EXPECT_TRUE(board.waitServed(1, 1.0));
  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(", hang-up or signal, lasted "), std::string::npos) << lines[1];
}

TEST_F(GatewayTest, TheBbsAskingForTheNodeEndsAGatewayCallAsAHangUp) {
  TelnetBoard board(BoardScript::kSilent);
  ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
  PtyCall call(db_, gatewayOptions());
  ScriptedCaller& caller = *call.caller;
  caller.send("T");
  ASSERT_TRUE(caller.waitFor("Connected.")) << caller.pendingText();
  // Only the door is signalled here and the terminal stays open, so the signal alone has to end
  // both the door and the board's connection.
  caller.signal(SIGTERM);
  EXPECT_EQ(caller.waitExit(), 3);
  EXPECT_LT(caller.lastExitWait(), 1.0);
  EXPECT_TRUE(board.waitServed(1, 1.0));
}

// Each failure in one line, and after a key the same record screen.
TEST_F(GatewayTest, ABoardThatCannotBeCalledIsOneLineAndAKeyGoesBack) {
  const struct {
    const char* name;
    std::string host;
    bool allowLoopback;
    const char* line;
  } cases[] = {
      {"refused", kBoardName, true, "Not connected: refused. Press a key to go back."},
      {"loopback without --gateway-allow", kBoardName, false,
       "Not connected: not allowed. Press a key to go back."},
      {"private", kPrivateName, true, "Not connected: not allowed. Press a key to go back."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing listens on this port, so a connection that is tried gets refused. The database is
    // built anew for each row because the host is part of the list.
    ASSERT_NO_FATAL_FAILURE(build(c.host, LoopbackBoards::closedPort()));
    PtyCall call(db_, gatewayOptions(c.allowLoopback));
    ScriptedCaller& caller = *call.caller;
    caller.send("T");
    ASSERT_TRUE(caller.waitFor(c.line)) << caller.pendingText();
    caller.send("x");
    ASSERT_TRUE(caller.waitFor("Resuming with record: 1 of 1")) << caller.pendingText();
    ASSERT_TRUE(caller.waitFor(kPrompt));
    caller.send("M");
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt));
    ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
    fs::remove(log_);
  }
}

// The door over a socket a "BBS" hands it, the caller's client at the
// other end.
class SocketGatewayCall {
 public:
  SocketGatewayCall(const fs::path& db, std::vector<std::string> options) {
    int pair[2];
    // Close-on-exec keeps the client's end out of the door. If the door held a copy, closing it
    // here would not look like a hang-up.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    client_ = pair[0];
    const int doorEnd = pair[1];
    std::vector<std::string> args = {HRMD_DOOR_BINARY, "--caller", "Sock Caller", "-H",
                                     std::to_string(doorEnd)};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = startDoorOnSocket(db.string(), std::move(args), doorEnd);
  }
  // Ends the door without asking, whatever state a failed test left it in, and reaps it so that no
  // process outlives the call. The exit status is therefore not looked at.
  ~SocketGatewayCall() {
    close(client_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // The `!` makes use of the result, which a cast to void alone does not do for compilers that
  // warn about an ignored write. A lost write shows up as a later wait that fails.
  void send(const std::string& bytes) { (void)!::write(client_, bytes.data(), bytes.size()); }
  // Reads until `bytes` came after what earlier waits passed.
  bool waitFor(const std::string& bytes, double seconds = 20) {
    const double end = monotonicSeconds() + seconds;
    for (;;) {
      // Searches what has been gathered before reading more, so text that came along with an
      // earlier match is found at once, and text split over two reads is still found whole.
      const size_t at = got_.find(bytes, from_);
      if (at != std::string::npos) {
        // Moves past the match, so a second wait for the same text needs it to arrive a second
        // time.
        from_ = at + bytes.size();
        return true;
      }
      const double left = end - monotonicSeconds();
      if (left <= 0) return false;
      pollfd p{client_, POLLIN, 0};
      // The extra millisecond rounds up: with 0.0004 seconds left the product is cut to 0, and
      // poll would return at once and spin. A timeout or an interrupted poll goes round again, and
      // the deadline is checked there.
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(client_, chunk, sizeof chunk);
      // At the end of the stream or on an error nothing more can come, so the wait fails now and
      // does not use up its time.
      if (n <= 0) return false;
      got_.append(chunk, static_cast<size_t>(n));
    }
  }
  const std::string& got() const { return got_; }

 private:
  int client_ = -1;
  pid_t pid_ = -1;
  std::string got_;
  // Where the next search in `got_` starts: just after the last match.
  size_t from_ = 0;
};

TEST_F(GatewayTest, OverASocketTheBytesPassUnchangedAndOnRawTelnetA255IsDoubled) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "--telnet" : "plain socket");
    // Each turn has a board of its own, so what it heard starts empty and the second check can't
    // pass on the first turn's bytes. The list is built again for the new port.
    TelnetBoard board(BoardScript::kTelnet);
    ASSERT_NO_FATAL_FAILURE(build(kBoardName, board.port()));
    std::vector<std::string> options = gatewayOptions();
    if (telnet) options.push_back("--telnet");
    SocketGatewayCall call(db_, options);
    ASSERT_TRUE(call.waitFor("minutes remaining)"));
    call.send("F");
    ASSERT_TRUE(call.waitFor("Press Choice (1 to 4)"));
    call.send("2");
    ASSERT_TRUE(call.waitFor("--------------------"));
    call.send("loop\r");
    ASSERT_TRUE(call.waitFor("BBS Name)"));
    call.send("T");
    ASSERT_TRUE(call.waitFor("Connected. Press Ctrl-] to come back here.\r\n\r\n"));
    std::string banner = TelnetBoard::bannerData();
    // Doubles the first 255 only, so this relies on the banner holding exactly one; with none, the
    // insert would throw.
    if (telnet) banner.insert(banner.find('\xff'), 1, '\xff');
    ASSERT_TRUE(call.waitFor(banner));
    // The caller's client sends a 255 as IAC IAC on raw telnet, and its own
    // commands (IAC NOP), which the board never sees.
    const std::string typed = telnet ? "a\xff\xff\xff\xf1z" : "a\xffz";
    // On raw telnet six bytes leave here: the first pair of 255s stands for one and the NOP pair
    // is dropped, which leaves the board the same three bytes as on the plain socket. The echo
    // then has its single 255 doubled again, four bytes in all.
    call.send(typed);
    ASSERT_TRUE(board.waitHeard("a\xffz")) << board.heard().data;
    ASSERT_TRUE(call.waitFor(telnet ? "a\xff\xffz" : "a\xffz"));
    call.send("\x1d");
    ASSERT_TRUE(call.waitFor("Resuming with record:"));
    ASSERT_TRUE(call.waitFor("BBS Name)"));
    fs::remove(log_);
  }
}

}  // namespace
}  // namespace hrmd::testing
