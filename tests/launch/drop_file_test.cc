#include "launch/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// DORINFO1.DEF as Synchronet, Mystic and the like write it: 13 lines.
const std::vector<std::string> kDorinfo = {"Harrow Falls BBS",
                                           "Sam",
                                           "Sysop",
                                           "COM1",
                                           "38400 BAUD,N,8,1",
                                           " 0",
                                           "ANN",
                                           "CALLER",
                                           "Harrowgate Falls, OR",
                                           "1",
                                           "50",
                                           "42",
                                           "-1"};

// DOOR32.SYS: 11 lines.
const std::vector<std::string> kDoor32 = {
    "2", "7", "38400", "Mystic 1.12 A48", "12", "Ann Caller", "annc", "20", "37", "1", "1"};

std::vector<std::string> doorSys() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM0:";
  lines[9] = "Ann Caller";
  lines[18] = "25";
  lines[19] = "GR";
  lines[34] = "Sam Q Sysop";
  return lines;
}

struct Expect {
  std::optional<std::string> caller, bbs, first, last;
  std::optional<int> minutes;
  std::optional<bool> ansi;
  int socket = -1;
};

void expectValues(const DropFileValues& v, const Expect& e, const std::string& name) {
  EXPECT_EQ(v.callerName, e.caller) << name;
  EXPECT_EQ(v.bbsName, e.bbs) << name;
  EXPECT_EQ(v.sysopFirstName, e.first) << name;
  EXPECT_EQ(v.sysopLastName, e.last) << name;
  EXPECT_EQ(v.minutesLeft, e.minutes) << name;
  EXPECT_EQ(v.ansi, e.ansi) << name;
  EXPECT_EQ(v.socket, e.socket) << name;
}

std::vector<std::string> with(std::vector<std::string> lines, size_t lineNumber,
                              const std::string& text) {
  lines[lineNumber - 1] = text;
  return lines;
}

std::vector<std::string> firstLines(const std::vector<std::string>& lines, size_t count) {
  return std::vector<std::string>(lines.begin(), lines.begin() + count);
}

TEST(DropFile, ReadsTheValuesOfEachKindAsRealBbsesWriteThem) {
  const struct {
    const char* name;
    DropFileKind kind;
    std::string text;
    Expect expect;
  } cases[] = {
      {"DORINFO, CR LF, 13 lines",
       DropFileKind::kDorinfo,
       joinLines(kDorinfo, "\r\n"),
       {"ANN CALLER", "Harrow Falls BBS", "Sam", "Sysop", 42, true}},
      {"DORINFO, LF, 12 lines",
       DropFileKind::kDorinfo,
       joinLines(firstLines(kDorinfo, 12), "\n"),
       {"ANN CALLER", "Harrow Falls BBS", "Sam", "Sysop", 42, true}},
      {"DORINFO, last line without an end",
       DropFileKind::kDorinfo,
       joinLines(firstLines(kDorinfo, 11), "\n") + "42",
       {"ANN CALLER", "Harrow Falls BBS", "Sam", "Sysop", 42, true}},
      {"DORINFO, WWIV's whole sysop name on line 2",
       DropFileKind::kDorinfo,
       joinLines(with(with(kDorinfo, 2, "SAM Q SYSOP"), 3, ""), "\r\n"),
       {"ANN CALLER", "Harrow Falls BBS", "SAM", "Q SYSOP", 42, true}},
      {"DORINFO, one-word sysop, no last name",
       DropFileKind::kDorinfo,
       joinLines(with(with(kDorinfo, 2, "SYSOP"), 3, ""), "\n"),
       {"ANN CALLER", "Harrow Falls BBS", "SYSOP", std::nullopt, 42, true}},
      {"DORINFO, a caller with one name",
       DropFileKind::kDorinfo,
       joinLines(with(kDorinfo, 8, ""), "\n"),
       {"ANN", "Harrow Falls BBS", "Sam", "Sysop", 42, true}},
      {"DORINFO, no graphics",
       DropFileKind::kDorinfo,
       joinLines(with(kDorinfo, 10, "0"), "\n"),
       {"ANN CALLER", "Harrow Falls BBS", "Sam", "Sysop", 42, false}},
      {"DORINFO, control characters and blanks removed",
       DropFileKind::kDorinfo,
       joinLines(with(kDorinfo, 1, "  Harrow\x1b[2J Falls\x07 BBS \x1a"), "\n"),
       {"ANN CALLER", "Harrow[2J Falls BBS", "Sam", "Sysop", 42, true}},
      {"DORINFO, empty BBS name is lacking",
       DropFileKind::kDorinfo,
       joinLines(with(kDorinfo, 1, "   "), "\n"),
       {"ANN CALLER", std::nullopt, "Sam", "Sysop", 42, true}},
      {"DORINFO, code page 437 letters kept",
       DropFileKind::kDorinfo,
       joinLines(with(kDorinfo, 7, "J\x81RGEN"), "\n"),
       {"J\x81RGEN CALLER", "Harrow Falls BBS", "Sam", "Sysop", 42, true}},
      {"DOOR32, telnet socket",
       DropFileKind::kDoor32,
       joinLines(kDoor32, "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, true, 7}},
      {"DOOR32, local: no socket",
       DropFileKind::kDoor32,
       joinLines(with(kDoor32, 1, "0"), "\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, true}},
      {"DOOR32, 10 lines, ASCII",
       DropFileKind::kDoor32,
       joinLines(with(firstLines(kDoor32, 10), 10, "0"), "\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, false, 7}},
      // The door takes socket numbers 0 to 65535.
      {"DOOR32, socket 1024",
       DropFileKind::kDoor32,
       joinLines(with(kDoor32, 2, "1024"), "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, true, 1024}},
      {"DOOR32, socket 65535",
       DropFileKind::kDoor32,
       joinLines(with(kDoor32, 2, "65535"), "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, true, 65535}},
      {"DOOR32, socket 65536 is none",
       DropFileKind::kDoor32,
       joinLines(with(kDoor32, 2, "65536"), "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 37, true}},
      {"DOOR32, huge minutes are cut",
       DropFileKind::kDoor32,
       joinLines(with(kDoor32, 9, "999999"), "\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 32767, true, 7}},
      {"DOOR.SYS, 52 lines",
       DropFileKind::kDoorSys,
       joinLines(doorSys(), "\r\n"),
       {"Ann Caller", std::nullopt, "Sam", "Q Sysop", 25, true}},
      {"DOOR.SYS, upper case, no graphics",
       DropFileKind::kDoorSys,
       joinLines(with(with(doorSys(), 10, "ANN CALLER"), 20, "NG"), "\n"),
       {"ANN CALLER", std::nullopt, "Sam", "Q Sysop", 25, false}},
      {"DOOR.SYS, gr in small letters",
       DropFileKind::kDoorSys,
       joinLines(with(doorSys(), 20, "gr"), "\n"),
       {"Ann Caller", std::nullopt, "Sam", "Q Sysop", 25, true}},
      {"DOOR.SYS, 31 lines: no sysop",
       DropFileKind::kDoorSys,
       joinLines(firstLines(doorSys(), 31), "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 25, true}},
      // The sysop is line 35, the last line of a file of exactly 35.
      {"DOOR.SYS, 34 lines: no sysop",
       DropFileKind::kDoorSys,
       joinLines(firstLines(doorSys(), 34), "\r\n"),
       {"Ann Caller", std::nullopt, std::nullopt, std::nullopt, 25, true}},
      {"DOOR.SYS, 35 lines: the sysop on the last",
       DropFileKind::kDoorSys,
       joinLines(firstLines(doorSys(), 35), "\r\n"),
       {"Ann Caller", std::nullopt, "Sam", "Q Sysop", 25, true}},
  };
  for (const auto& c : cases) {
    DropFileValues values;
    values.bbsName = "left over";
    std::string problem;
    ASSERT_TRUE(parseDropFile(c.kind, c.text, values, problem)) << c.name << ": " << problem;
    expectValues(values, c.expect, c.name);
  }
}

TEST(DropFile, ShortFilesAndBadNumbersAreRefusedWithTheReason) {
  const struct {
    DropFileKind kind;
    std::string text;
    const char* problem;
  } cases[] = {
      {DropFileKind::kDorinfo, joinLines(firstLines(kDorinfo, 11), "\r\n"),
       "has 11 lines, and a DORINFO*.DEF file needs at least 12"},
      {DropFileKind::kDorinfo, "", "has 0 lines, and a DORINFO*.DEF file needs at least 12"},
      {DropFileKind::kDoor32, joinLines(firstLines(kDoor32, 9), "\n"),
       "has 9 lines, and a DOOR32.SYS file needs at least 10"},
      {DropFileKind::kDoorSys, "COM0:\n", "has 1 line, and a DOOR.SYS file needs at least 20"},
      {DropFileKind::kDorinfo, joinLines(with(kDorinfo, 12, "forty"), "\n"),
       "line 12 (minutes left) is not a number: \"forty\""},
      {DropFileKind::kDoor32, joinLines(with(kDoor32, 10, "ANSI"), "\n"),
       "line 10 (emulation) is not a number: \"ANSI\""},
      {DropFileKind::kDoorSys, joinLines(with(doorSys(), 19, ""), "\n"),
       "line 19 (minutes left) is not a number: \"\""},
  };
  for (const auto& c : cases) {
    DropFileValues values;
    std::string problem;
    EXPECT_FALSE(parseDropFile(c.kind, c.text, values, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

// A file of one kind under another kind's name: the reason it cannot be
// read, what it looks like, and what picks the kind. A file that fails as
// its own kind, or that looks like none, keeps the plain reason.
TEST(DropFile, AFileOfTheWrongKindIsToldWhatItLooksLike) {
  const std::string door32 = joinLines(kDoor32, "\r\n");
  const std::string doorSysText = joinLines(doorSys(), "\r\n");
  const std::string dorinfo = joinLines(kDorinfo, "\r\n");
  auto hint = [](const std::string& looks, const std::string& named) {
    return "; it looks like a " + looks + ": make the BBS write a " + named +
           " (its drop file type: SCFG's \"BBS Drop File Type\", ENiGMA's dropFileType) or "
           "name the " +
           looks + " it writes with -D";
  };
  std::vector<std::string> baudFirst = doorSys();
  baudFirst[0] = "";
  baudFirst[1] = "38400";
  const struct {
    const char* name;
    DropFileKind kind;
    std::string text;
    std::string problem;
  } cases[] = {
      {"DOOR.SYS as DOOR32.SYS", DropFileKind::kDoor32, doorSysText,
       "line 1 (connection type) is not a number: \"COM0:\"" + hint("DOOR.SYS", "DOOR32.SYS")},
      {"20-line DOOR.SYS with its baud on line 2 as DOOR32.SYS", DropFileKind::kDoor32,
       joinLines(firstLines(baudFirst, 20), "\n"),
       "line 1 (connection type) is not a number: \"\"" + hint("DOOR.SYS", "DOOR32.SYS")},
      {"DORINFO1.DEF as DOOR32.SYS", DropFileKind::kDoor32, dorinfo,
       "line 1 (connection type) is not a number: \"Harrow Falls BBS\"" +
           hint("DORINFO*.DEF", "DOOR32.SYS")},
      {"DOOR32.SYS as DOOR.SYS", DropFileKind::kDoorSys, door32,
       "has 11 lines, and a DOOR.SYS file needs at least 20" + hint("DOOR32.SYS", "DOOR.SYS")},
      // Ten lines are all a DOOR32.SYS needs.
      {"10-line DOOR32.SYS as DOOR.SYS", DropFileKind::kDoorSys,
       joinLines(firstLines(kDoor32, 10), "\n"),
       "has 10 lines, and a DOOR.SYS file needs at least 20" + hint("DOOR32.SYS", "DOOR.SYS")},
      {"DORINFO1.DEF as DOOR.SYS", DropFileKind::kDoorSys, dorinfo,
       "has 13 lines, and a DOOR.SYS file needs at least 20" + hint("DORINFO*.DEF", "DOOR.SYS")},
      {"DOOR32.SYS as DORINFO1.DEF", DropFileKind::kDorinfo, door32,
       "has 11 lines, and a DORINFO*.DEF file needs at least 12" +
           hint("DOOR32.SYS", "DORINFO*.DEF")},
      {"DOOR.SYS as DORINFO1.DEF", DropFileKind::kDorinfo, doorSysText,
       "line 10 (graphics) is not a number: \"Ann Caller\"" + hint("DOOR.SYS", "DORINFO*.DEF")},
      // Its own kind, damaged: no hint.
      {"DOOR32.SYS without a number of minutes", DropFileKind::kDoor32,
       joinLines(with(kDoor32, 9, "lots"), "\n"),
       "line 9 (minutes left) is not a number: \"lots\""},
      // Like no kind: no hint.
      {"a text file as DOOR32.SYS", DropFileKind::kDoor32, "Hello\nthere\n",
       "has 2 lines, and a DOOR32.SYS file needs at least 10"},
      // A DORINFO1.DEF's minutes are on line 12; a number on line 11 alone
      // is not its shape.
      {"12 lines with no number on line 12 as DOOR.SYS", DropFileKind::kDoorSys,
       joinLines(with(firstLines(kDorinfo, 12), 12, "forty"), "\n"),
       "has 12 lines, and a DOOR.SYS file needs at least 20"},
      {"a long text as DORINFO1.DEF", DropFileKind::kDorinfo,
       joinLines(std::vector<std::string>(70, "words"), "\n"),
       "line 10 (graphics) is not a number: \"words\""},
  };
  for (const auto& c : cases) {
    DropFileValues values;
    std::string problem;
    EXPECT_FALSE(parseDropFile(c.kind, c.text, values, problem)) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(DropFile, KindIsKnownByNameInAnyCase) {
  EXPECT_EQ(dropFileKind("/bbs/node1/DOOR32.SYS"), DropFileKind::kDoor32);
  EXPECT_EQ(dropFileKind("door32.sys"), DropFileKind::kDoor32);
  EXPECT_EQ(dropFileKind("/x/Door.Sys"), DropFileKind::kDoorSys);
  EXPECT_EQ(dropFileKind("DORINFO1.DEF"), DropFileKind::kDorinfo);
  EXPECT_EQ(dropFileKind("/n/dorinfoa.def"), DropFileKind::kDorinfo);
  EXPECT_EQ(dropFileKind("DORINFO.DEF"), DropFileKind::kDorinfo);
  EXPECT_EQ(dropFileKind("DORINF.DEF"), std::nullopt);
  EXPECT_EQ(dropFileKind("/DOOR.SYS/CHAIN.TXT"), std::nullopt);
  EXPECT_EQ(dropFileKind("DOOR.SYS.bak"), std::nullopt);
}

class DropFileOnDisk : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScratchDirectory scratch_{Cwd::kKeep};
  const std::string dir_ = scratch_.path().string();
};

TEST_F(DropFileOnDisk, ReadsAGoodFile) {
  DropFileValues values;
  std::string error;
  ASSERT_TRUE(readDropFile(file("dorinfo1.def", joinLines(kDorinfo, "\r\n")), values, error))
      << error;
  EXPECT_EQ(values.bbsName, "Harrow Falls BBS");
}

TEST_F(DropFileOnDisk, ANameInTheOtherCaseFindsTheFile) {
  file("dorinfo1.def", joinLines(kDorinfo, "\r\n"));
  DropFileValues values;
  std::string error;
  ASSERT_TRUE(readDropFile(dir_ + "/DORINFO1.DEF", values, error)) << error;
  EXPECT_EQ(values.bbsName, "Harrow Falls BBS");
  // Two files that differ only in case: the door will not guess.
  file("DorInfo1.Def", joinLines(kDorinfo, "\r\n"));
  EXPECT_FALSE(readDropFile(dir_ + "/DORINFO1.DEF", values, error));
  EXPECT_EQ(error, "drop file " + dir_ +
                       "/DORINFO1.DEF: not there, and 2 files match its name in different case "
                       "(DorInfo1.Def, dorinfo1.def); name the one to read");
  // Named as it is, either one is read.
  EXPECT_TRUE(readDropFile(dir_ + "/DorInfo1.Def", values, error)) << error;
}

TEST_F(DropFileOnDisk, EveryFaultIsOneLineNamingTheFile) {
  const std::string shortFile = file("DOOR.SYS", "COM0:\r\n38400\r\n");
  const std::string oddName = file("CHAIN.TXT", "x\n");
  const std::string unreadable = file("DOOR32.SYS", joinLines(kDoor32, "\n"));
  chmod(unreadable.c_str(), 0);
  const std::string big = file("DORINFO2.DEF", std::string(70000, 'x'));
  const std::string directory = dir_ + "/DORINFO3.DEF";
  mkdir(directory.c_str(), 0700);
  mkdir((dir_ + "/node2").c_str(), 0700);
  const std::string wrongKind = file("node2/DOOR32.SYS", joinLines(doorSys(), "\r\n"));
  const struct {
    std::string path;
    std::string error;
    bool skipAsRoot = false;
  } cases[] = {
      {dir_ + "/DOOR.SYS.missing/DOOR.SYS",
       "drop file " + dir_ +
           "/DOOR.SYS.missing/DOOR.SYS: cannot open it (No such file or directory)"},
      {shortFile,
       "drop file " + shortFile + ": has 2 lines, and a DOOR.SYS file needs at least 20"},
      {oddName, "drop file " + oddName +
                    ": not a name the door reads (DOOR32.SYS, DOOR.SYS or DORINFO*.DEF)"},
      {unreadable, "drop file " + unreadable + ": cannot open it (Permission denied)", true},
      {big, "drop file " + big + ": too large to be a drop file"},
      {directory, "drop file " + directory + ": not a plain file"},
      {wrongKind, "drop file " + wrongKind +
                      ": line 1 (connection type) is not a number: \"COM0:\"; it looks like a "
                      "DOOR.SYS: make the BBS write a DOOR32.SYS (its drop file type: SCFG's "
                      "\"BBS Drop File Type\", ENiGMA's dropFileType) or name the DOOR.SYS it "
                      "writes with -D"},
  };
  for (const auto& c : cases) {
    if (c.skipAsRoot && geteuid() == 0) continue;
    DropFileValues values;
    std::string error;
    EXPECT_FALSE(readDropFile(c.path, values, error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// readDropFile run in a child, so an open or read that waits for a writer
// cannot hold the test: the child's error text, or "still waiting" when no
// answer came within `seconds` (the child is then killed).
std::string errorOfReadInChild(const std::string& path, int seconds) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    DropFileValues values;
    std::string error;
    if (readDropFile(path, values, error)) error = "read";
    (void)!write(out[1], error.data(), error.size());
    _exit(0);
  }
  close(out[1]);
  std::string text;
  pollfd p{out[0], POLLIN, 0};
  bool answered = false;
  while (poll(&p, 1, seconds * 1000) > 0) {
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      answered = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (!answered) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return answered ? text : "still waiting";
}

// A FIFO in the drop file's place, with no BBS writing to it or with one
// that holds it open and writes nothing, is a bad drop file at once: the
// door is never held before it has a caller to answer to.
TEST_F(DropFileOnDisk, AFifoInItsPlaceIsRefusedWithoutWaiting) {
  const std::string fifo = dir_ + "/DOOR32.SYS";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused = "drop file " + fifo + ": not a plain file";
  EXPECT_EQ(errorOfReadInChild(fifo, 10), refused) << "no writer";
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(errorOfReadInChild(fifo, 10), refused) << "a writer that sends nothing";
  close(writer);
}

}  // namespace
}  // namespace hrmd::testing
