// The real door in a pseudo-terminal, as a BBS runs it: hang-ups and
// signals end it at once with the right status and the terminal as it was;
// a bad start is one line on standard error, kept off the caller's screen,
// and status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/scripted_caller.h"

namespace hrmd::testing {
namespace {

// What the door shows first, and the main menu's prompt.
constexpr const char* kTitle = "Harrowmeldine Door";

class DoorInPty : public ::testing::Test {
 protected:
  void buildDatabase() {
    const std::string command = "cd '" + dir_ + "' && '" + HRMD_QUILLBRN_BINARY + "' -q '" +
                                HRMD_SAMPLE_DIR + "/SAMPLE.LST' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> localArgs() {
    return {"-L", "--caller", "Ann Caller", "--bbs-name", "Pty BBS", "--minutes", "30"};
  }
  // The door with `args` in the test's directory; `typedAhead` is typed
  // before it starts.
  CallerStart doorStart(const std::vector<std::string>& args, const std::string& typedAhead = "") {
    CallerStart start;
    start.argv = {HRMD_DOOR_BINARY};
    start.argv.insert(start.argv.end(), args.begin(), args.end());
    start.directory = dir_;
    start.typedAhead = typedAhead;
    return start;
  }

  ScratchDirectory scratch_{Cwd::kKeep};
  const std::string dir_ = scratch_.path().string();
};

TEST_F(DoorInPty, HangUpDuringTheTitleEndsTheDoorAtOnceWithStatus3) {
  ScriptedCaller door(doorStart(localArgs()));
  ASSERT_TRUE(door.waitForRaw(kTitle)) << door.output();
  door.hangUp();
  const std::optional<int> status = door.waitExit(10);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 3);
  EXPECT_LT(door.lastExitWait(), 1.0);
}

TEST_F(DoorInPty, HangUpAtTheMainMenuEndsTheDoorAtOnceWithStatus3) {
  buildDatabase();
  ScriptedCaller door(doorStart(localArgs()));
  ASSERT_TRUE(door.waitForRaw("Press Choice")) << door.output();
  door.hangUp();
  const std::optional<int> status = door.waitExit(10);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 3);
  EXPECT_LT(door.lastExitWait(), 1.0);
}

struct SignalCase {
  const char* name;
  int sig;
  const char* where;  // what the door shows when the signal comes
  int status;
  // The log's last line, less its time stamp.
  const char* endLine = "end: hang-up or signal, exit status 3, lasted 0 minutes";
};

// A failing row is named in the output, not shown as raw bytes.
void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class DoorSignals : public DoorInPty, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(DoorSignals, EndTheDoorAtOnceAndRestoreTheTerminal) {
  const SignalCase& c = GetParam();
  if (std::string(c.where) != kTitle) buildDatabase();
  std::vector<std::string> args = localArgs();
  args.insert(args.end(), {"--log", "door.log"});
  CallerStart start = doorStart(args);
  // No core file for the crashes: only how the door ends is looked at.
  start.inChild = [] {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  };
  ScriptedCaller door(start);
  ASSERT_TRUE(door.waitForRaw(c.where)) << door.output();
  // The door has the terminal in raw mode while it runs.
  const termios running = door.settings();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u);
  door.signal(c.sig);
  const std::optional<int> status = door.waitExit(10);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, c.status);
  EXPECT_LT(door.lastExitWait(), 1.0);
  EXPECT_TRUE(sameTerminalMode(door.settings(), door.initialSettings()));
  // The call's start, then its end.
  std::ifstream log(dir_ + "/door.log");
  std::vector<std::string> texts;
  for (std::string logged; std::getline(log, logged);) {
    const size_t text = logged.find("]: ");
    texts.push_back(text == std::string::npos ? logged : logged.substr(text + 3));
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "start: caller \"Ann Caller\", local mode, 30 minutes left");
  EXPECT_EQ(texts[1], c.endLine);
}

INSTANTIATE_TEST_SUITE_P(
    FromTheBbs, DoorSignals,
    ::testing::Values(SignalCase{"TermAtTheMenu", SIGTERM, "Press Choice", 3},
                      SignalCase{"HupAtTheMenu", SIGHUP, "Press Choice", 3},
                      SignalCase{"IntAtTheMenu", SIGINT, "Press Choice", 3},
                      SignalCase{"TermDuringTheTitle", SIGTERM, kTitle, 3},
                      SignalCase{"QuitDuringTheTitle", SIGQUIT, kTitle, 3},
                      // Signals that mean nothing to the door, whose default
                      // would end it with the terminal raw: the hang-up path.
                      SignalCase{"Usr1AtTheMenu", SIGUSR1, "Press Choice", 3},
                      SignalCase{"Usr2AtTheMenu", SIGUSR2, "Press Choice", 3},
                      SignalCase{"AlrmAtTheMenu", SIGALRM, "Press Choice", 3},
                      SignalCase{"AlrmDuringTheTitle", SIGALRM, kTitle, 3},
                      SignalCase{"VtalrmAtTheMenu", SIGVTALRM, "Press Choice", 3},
                      SignalCase{"ProfAtTheMenu", SIGPROF, "Press Choice", 3},
                      SignalCase{"XcpuAtTheMenu", SIGXCPU, "Press Choice", 3},
                      SignalCase{"PwrAtTheMenu", SIGPWR, "Press Choice", 3},
                      SignalCase{"StkfltAtTheMenu", SIGSTKFLT, "Press Choice", 3},
                      SignalCase{"RtminAtTheMenu", SIGRTMIN, "Press Choice", 3},
                      SignalCase{"RtmaxDuringTheTitle", SIGRTMAX, kTitle, 3},
                      // A crash still gives the caller's terminal back and
                      // ends the log's call, then dies of it.
                      SignalCase{"SegvAtTheMenu", SIGSEGV, "Press Choice", 139,
                                 "end: ended by signal SIGSEGV, exit status 139, lasted 0 minutes"},
                      SignalCase{"SegvDuringTheTitle", SIGSEGV, kTitle, 139,
                                 "end: ended by signal SIGSEGV, exit status 139, lasted 0 minutes"},
                      SignalCase{"BusAtTheMenu", SIGBUS, "Press Choice", 135,
                                 "end: ended by signal SIGBUS, exit status 135, lasted 0 minutes"},
                      SignalCase{"AbrtAtTheMenu", SIGABRT, "Press Choice", 134,
                                 "end: ended by signal SIGABRT, exit status 134, lasted 0 minutes"},
                      SignalCase{"FpeAtTheMenu", SIGFPE, "Press Choice", 136,
                                 "end: ended by signal SIGFPE, exit status 136, lasted 0 minutes"},
                      SignalCase{"IllAtTheMenu", SIGILL, "Press Choice", 132,
                                 "end: ended by signal SIGILL, exit status 132, lasted 0 minutes"},
                      SignalCase{"TrapAtTheMenu", SIGTRAP, "Press Choice", 133,
                                 "end: ended by signal SIGTRAP, exit status 133, lasted 0 minutes"},
                      SignalCase{"SysAtTheMenu", SIGSYS, "Press Choice", 159,
                                 "end: ended by signal SIGSYS, exit status 159, lasted 0 minutes"}),
    [](const ::testing::TestParamInfo<SignalCase>& testInfo) { return testInfo.param.name; });

TEST_F(DoorInPty, SignalsIgnoredByConventionLeaveTheCallAsItWas) {
  buildDatabase();
  ScriptedCaller door(doorStart(localArgs()));
  ASSERT_TRUE(door.waitForRaw("Press Choice")) << door.output();
  // A write to a caller who is gone, a file past its size limit and
  // signal-driven input each fail a system call or mean nothing; none ends
  // the call.
  for (int sig : {SIGPIPE, SIGXFSZ, SIGIO}) door.signal(sig);
  door.send("F");
  EXPECT_TRUE(door.waitForRaw("( Harrowmeldine - By BBS Name )")) << door.output();
  EXPECT_FALSE(door.waitExit(0).has_value());
  door.hangUp();
  EXPECT_EQ(door.waitExit(10), 3);
}

TEST_F(DoorInPty, KeysTypedBeforeTheDoorIsReadyAreKept) {
  buildDatabase();
  // Typed before the door has set up the terminal: raw mode must not throw
  // it away.
  ScriptedCaller door(doorStart(localArgs(), "E"));
  // The key menu's own title (the main menu says "Sort By City").
  EXPECT_TRUE(door.waitForRaw("( Harrowmeldine - By City )")) << door.output();
  door.hangUp();
  EXPECT_EQ(door.waitExit(10), 3);

  // Typed during the title's pause: the door gets it at the menu.
  ScriptedCaller later(doorStart(localArgs()));
  ASSERT_TRUE(later.waitForRaw(kTitle)) << later.output();
  later.send("F");
  EXPECT_TRUE(later.waitForRaw("( Harrowmeldine - By BBS Name )")) << later.output();
  later.hangUp();
  EXPECT_EQ(later.waitExit(10), 3);
}

TEST_F(DoorInPty, ABadStartIsOneLineAndStatus2) {
  const std::string shortFile = file("DOOR.SYS", "COM0:\r\n38400\r\n");
  // A FIFO nobody writes to: the door must not wait at its open.
  const std::string fifo = dir_ + "/DOOR32.SYS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string line;
    // Standard error is the terminal the caller would be on: the line
    // shows there only outside standard I/O mode (local mode, a socket) and
    // for a command line that cannot be read at all.
    bool onTheTerminal;
  } cases[] = {
      {{"-D", dir_ + "/none/DORINFO1.DEF"},
       "harrowmeldine: drop file " + dir_ +
           "/none/DORINFO1.DEF: cannot open it (No such file or directory)",
       false},
      {{"-D", shortFile},
       "harrowmeldine: drop file " + shortFile +
           ": has 2 lines, and a DOOR.SYS file needs at least 20",
       false},
      {{"-D", fifo}, "harrowmeldine: drop file " + fifo + ": not a plain file", false},
      {{"-L", "-D", fifo}, "harrowmeldine: drop file " + fifo + ": not a plain file", true},
      {{"-L", "--colour"}, "harrowmeldine: unknown option --colour (try --help)", true},
      {{"-H", "77"},
       "harrowmeldine: -H 77: no such open descriptor; give -H the socket the BBS hands the "
       "door (%H in Synchronet and WWIV), or leave -H out for standard I/O",
       true},
  };
  const std::string errors = dir_ + "/errors";
  for (const auto& c : cases) {
    ScriptedCaller door(doorStart(c.args));
    const std::optional<int> status = door.waitExit(10);
    ASSERT_TRUE(status.has_value()) << c.line;
    EXPECT_EQ(*status, 2) << c.line;
    door.pump(1);
    EXPECT_EQ(door.output(), c.onTheTerminal ? c.line + "\r\n" : "") << c.line;
    EXPECT_TRUE(sameTerminalMode(door.settings(), door.initialSettings()));

    // Standard error elsewhere (a BBS's own log) has the line every time.
    CallerStart elsewhere = doorStart(c.args);
    elsewhere.inChild = [errors] {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      close(fd);
    };
    ScriptedCaller logged(elsewhere);
    EXPECT_EQ(logged.waitExit(10), 2) << c.line;
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c.line + "\n");
  }
}

TEST_F(DoorInPty, HelpAndVersionEndWithStatus0) {
  for (const char* option : {"--help", "--version"}) {
    ScriptedCaller door(doorStart({option}));
    EXPECT_EQ(door.waitExit(10), 0) << option;
    door.waitForRaw("harrowmeldine", 5);
    EXPECT_NE(door.output().find("harrowmeldine"), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace hrmd::testing
