// The door's start as BBSes and scripts get it wrong: a standard
// descriptor closed (opened on /dev/null before anything else, so no file
// of the door takes its number), a connection with no caller on it (its own
// exit status, and the log says what was seen), and a standard error that is
// the caller's own screen (the sysop's lines go to the log instead, never
// before the caller's title).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/command_output.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kNoCaller = 5;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's texts, each line's date, time, name and process id taken off.
std::vector<std::string> logTexts(const std::string& path) {
  static const std::regex kStamp(
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d harrowmeldine\\[\\d+\\]: (.*)");
  std::vector<std::string> texts;
  std::istringstream in(readFile(path));
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    texts.push_back(std::regex_match(line, match, kStamp) ? match[1].str() : line);
  }
  return texts;
}

// A door's directory with a wide build of the sample (its data file
// HRMDWIDE.DAT, the one the door once read as keys), a DOOR32.SYS, and the
// door started in it as a BBS in standard I/O mode starts it.
class DoorStart : public ::testing::Test {
 protected:
  DoorStart() {
    const std::string build = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q --wide -o '" +
                              dir.path().string() + "' '" + sampleListPath() + "'";
    EXPECT_EQ(std::system(build.c_str()), 0);
    drop("0", "0");
  }
  // DOOR32.SYS with `type` on line 1 and `socket` on line 2.
  void drop(const std::string& type, const std::string& socket) const {
    dir.write("DOOR32.SYS",
              type + "\r\n" + socket +
                  "\r\n38400\r\nTest BBS 1.0\r\n1\r\nAnn Caller\r\nann\r\n20\r\n45\r\n"
                  "1\r\n1\r\n");
  }
  CallerStart start(const std::vector<std::string>& more = {}) const {
    CallerStart start;
    start.argv = {HRMD_DOOR_BINARY, "-D",     "DOOR32.SYS", "--log",    log(),
                  "--bbs-name",     kBbsName, "--sysop",    "Sam Sysop"};
    start.argv.insert(start.argv.end(), more.begin(), more.end());
    start.directory = dir.path();
    return start;
  }
  std::string log() const { return dir.file("door.log"); }
  ScratchDirectory dir{Cwd::kKeep};
};

TEST_F(DoorStart, StandardInputClosedIsNoCallerNotTheDataFileReadAsKeys) {
  CallerStart closed = start();
  closed.inChild = [] { close(0); };
  ScriptedCaller door(closed);
  ASSERT_TRUE(door.started());
  EXPECT_EQ(door.waitExit(), kNoCaller);
  EXPECT_THAT(logTexts(log()),
              ElementsAre("no caller: standard input is at its end before the first key"));
}

TEST_F(DoorStart, StandardOutputOrErrorClosedLeavesTheCallAndTheLogWhole) {
  for (const int fd : {1, 2}) {
    std::filesystem::remove(log());
    CallerStart closed = start();
    closed.inChild = [fd] { close(fd); };
    ScriptedCaller door(closed);
    ASSERT_TRUE(door.started());
    // The caller's screen is /dev/null or the terminal; his keys reach the
    // door all the same, at the main menu and at the exit question.
    if (fd == 2) {
      ASSERT_TRUE(door.waitFor(kMainMenuPrompt)) << door.pendingText();
    }
    door.send("J");
    if (fd == 2) {
      ASSERT_TRUE(door.waitFor(kExitPrompt)) << door.pendingText();
    }
    door.send("Y");
    EXPECT_EQ(door.waitExit(30), 0) << "descriptor " << fd << " closed";
    EXPECT_THAT(logTexts(log()),
                ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                            ::testing::StartsWith("end: returned to the BBS, exit status 0")))
        << "descriptor " << fd << " closed";
  }
}

TEST_F(DoorStart, NoCallerOnTheConnectionSaysWhatWasSeenAndWhatToDo) {
  const std::string end = " is at its end before the first key";
  const struct {
    const char* name;
    std::string type, socket;
    std::string seen;
  } cases[] = {
      {"StandardInputDevNull", "0", "0", "standard input" + end},
      // A BBS in socket mode that did not hand the socket over.
      {"DropFileSocketNotHandedOver", "2", "57",
       "standard input" + end +
           "; DOOR32.SYS line 2 names socket 57, which is not open: give -H and the socket the "
           "BBS hands over, or use the BBS's standard I/O mode"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log());
    drop(c.type, c.socket);
    CallerStart noCaller = start();
    noCaller.inChild = [] {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      close(null);
    };
    ScriptedCaller door(noCaller);
    ASSERT_TRUE(door.started());
    EXPECT_EQ(door.waitExit(), kNoCaller) << c.name;
    EXPECT_THAT(logTexts(log()), ElementsAre("no caller: " + c.seen)) << c.name;
    // Standard error is the terminal the door writes to: the line stays off it.
    door.pump(0.2);
    EXPECT_EQ(door.output(), "") << c.name;
  }

  // The same line on standard error where it goes elsewhere, as by hand.
  const CommandOutput byHand = runCommand("cd '" + dir.path().string() + "' && '" +
                                          HRMD_DOOR_BINARY + "' -L </dev/null 2>&1 >/dev/null");
  EXPECT_EQ(byHand.status, kNoCaller);
  EXPECT_EQ(byHand.text, "harrowmeldine: no caller: standard input" + end + "\n");
}

TEST_F(DoorStart, TheSysopsLinesStayOffTheCallersScreenAndGoToTheBbssOwnLog) {
  // A log the door cannot write, and a drop file it cannot read.
  const std::string unwritable = dir.file("no-such-directory/door.log");
  const std::string logLine = "harrowmeldine: cannot write the log " + unwritable +
                              " (No such file or directory); going on without it";
  const std::string dropLine =
      "harrowmeldine: drop file DOOR.SYS: cannot open it (No such file or directory)";
  const std::string errors = dir.file("bbs-errors.log");
  for (const bool ownLog : {false, true}) {
    // Standard error the caller's terminal (WWIV's STDIO mode), or the
    // BBS's own log (Synchronet, Magicka).
    const auto toTheBbsLog = [errors] {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 2);
      close(fd);
    };
    CallerStart call = start({"--log", unwritable});
    if (ownLog) call.inChild = toTheBbsLog;
    ScriptedCaller door(call);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(door.waitFor(kMainMenuPrompt)) << door.pendingText();
    ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(door));
    EXPECT_THAT(door.output(), Not(HasSubstr("cannot write the log"))) << ownLog;

    CallerStart bad = start({"-D", "DOOR.SYS"});
    if (ownLog) bad.inChild = toTheBbsLog;
    ScriptedCaller badStart(bad);
    ASSERT_TRUE(badStart.started());
    EXPECT_EQ(badStart.waitExit(), 2);
    badStart.pump(0.2);
    EXPECT_EQ(badStart.output(), "") << ownLog;
    EXPECT_THAT(logTexts(log()).back(), HasSubstr("bad start: drop file DOOR.SYS")) << ownLog;
  }
  EXPECT_EQ(readFile(errors), logLine + "\n" + dropLine + "\n");

  // In local mode the caller is the sysop, at his own terminal.
  CallerStart local = start({"-L", "--log", unwritable});
  ScriptedCaller door(local);
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(door.waitFor(logLine)) << door.pendingText();
  ASSERT_TRUE(door.waitFor(kMainMenuPrompt)) << door.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(door));
}

}  // namespace
}  // namespace hrmd::testing
