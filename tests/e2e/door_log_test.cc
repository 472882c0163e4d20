// The real door with --database and --log, as a BBS that cannot set a
// working directory starts it: the door goes to the database directory
// first and finds the drop file from there, keeps a relative log in the
// directory it was started in, and notes each call's start and end and any
// failure report in the log.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_call.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A DOOR32.SYS of a local call, the caller's name with a control character
// the door takes out.
constexpr char kDoor32[] =
    "0\r\n0\r\n38400\r\nTest BBS 1.0\r\n1\r\nAnn\x01 Caller\r\nann\r\n20\r\n45\r\n1\r\n1\r\n";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The date, the time, the program's name and the process id that begin
// each line of the door with `pid`, then the text.
std::regex stampOf(pid_t pid) {
  return std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d harrowmeldine\\[" +
                    std::to_string(pid) + "\\]: (.*)");
}

// The log's lines from byte `from` on without their time stamps, each
// checked to begin with the date, the time, the program's name and the
// door's process id.
std::vector<std::string> logTexts(const std::string& path, pid_t pid, size_t from = 0) {
  const std::regex stamp = stampOf(pid);
  std::vector<std::string> texts;
  const std::string text = readFile(path);
  size_t start = from;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, stamp)) << line;
    texts.push_back(match.size() > 1 ? match[1].str() : line);
  }
  EXPECT_EQ(start, text.size()) << "the log ends inside a line";
  return texts;
}

// A door started elsewhere (the test's directory) with --database DIR, the
// drop file named relative to DIR and the log relative to where it started.
struct DoorWithLog {
  DoorWithLog() {
    std::filesystem::create_directory(db());
    EXPECT_TRUE(buildSampleDatabase(db()));
    std::ofstream(db() + "/DOOR32.SYS", std::ios::binary) << kDoor32;
  }
  std::string db() const { return dir.file("db"); }
  std::string log() const { return dir.file("door.log"); }
  // `database` in place of db(), when given.
  CallerStart start(const std::vector<std::string>& more = {},
                    const std::string& database = "") const {
    CallerStart start;
    start.argv = {HRMD_DOOR_BINARY,
                  "-D",
                  "DOOR32.SYS",
                  "--database",
                  database.empty() ? db() : database,
                  "--log",
                  "door.log",
                  "--bbs-name",
                  kBbsName};
    start.argv.insert(start.argv.end(), more.begin(), more.end());
    start.directory = dir.path();
    return start;
  }
  ScratchDirectory dir{Cwd::kKeep};
};

TEST(DoorLogEndToEnd, ACallIsNotedAtItsStartAndEndAndNothingTheCallerTypesIsLogged) {
  DoorWithLog d;
  ScriptedCaller caller(d.start());
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("(Ann Caller, you have 45 minutes remaining)"))
      << caller.pendingText();
  for (const auto& [keys, shows] : std::vector<std::pair<std::string, std::string>>{
           {"E", kKeyMenuPrompt},
           {"2", "(-------------)"},
           {"dal\r", recordPrompt("City")},
           {"M", kMainMenuPrompt},
           {"J", kExitPrompt},
           {"Y", std::string("Returning to ") + kBbsName}}) {
    caller.send(keys);
    ASSERT_TRUE(caller.waitFor(shows)) << "after " << keys << ": " << caller.pendingText();
  }
  EXPECT_EQ(caller.waitExit(), 0);
  const std::vector<std::string> texts = logTexts(d.log(), caller.pid());
  ASSERT_EQ(texts.size(), 2u) << readFile(d.log());
  EXPECT_EQ(texts[0], "start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left");
  EXPECT_TRUE(std::regex_match(texts[1], std::regex("end: returned to the BBS, exit status 0, "
                                                    "lasted \\d+ minutes?")))
      << texts[1];
  EXPECT_EQ(readFile(d.log()).find("dal"), std::string::npos);
  // Not in the database directory, where the next install would remove it.
  EXPECT_FALSE(std::filesystem::exists(d.db() + "/door.log"));
}

TEST(DoorLogEndToEnd, AFailureReportIsNotedLineByLineBeforeTheEnd) {
  DoorWithLog d;
  std::remove((d.db() + "/HRMD.DAT").c_str());
  ScriptedCaller caller(d.start());
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("Error # 53 in line 130.")) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(), 1);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          "database: HRMD.DAT not found in " + d.db(), "failure: File not found.",
                          "failure: Please notify SysOp: Program failure in Main Module of "
                          "Harrowmeldine.",
                          "failure: Error # 53 in line 130.",
                          "end: failure, exit status 1, lasted 0 minutes"));
}

TEST(DoorLogEndToEnd, AMissingDatabaseIsNotedWithTheFileAndTheDirectoryAsTheSysopNamedIt) {
  DoorWithLog d;
  std::remove((d.db() + "/HMBBS.ALF").c_str());
  // The layout of an installed door: db/current is a link to the build.
  const std::string current = d.dir.file("current");
  std::filesystem::create_directory_symlink(d.db(), current);
  ScriptedCaller caller(d.start({}, current));
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("The Harrowmeldine Door database does not exist"))
      << caller.pendingText();
  caller.send("x");
  EXPECT_EQ(caller.waitExit(), 0);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          "no database: HMBBS.ALF not found in " + current,
                          "end: returned to the BBS, exit status 0, lasted 0 minutes"));
}

// A data file of one build beside the index files of another: the door
// starts as ever and the caller's first search ends in the report the
// failure table gives, but the sysop reads at the start which file does not
// match and what cures it.
TEST(DoorLogEndToEnd, AMixedDatabaseIsNotedAtTheStartWithItsCure) {
  DoorWithLog d;
  const std::string data = d.db() + "/HRMD.DAT";
  const std::string records = readFile(data);
  std::ofstream(data, std::ios::binary | std::ios::trunc) << records.substr(0, 10 * 95);
  std::remove((d.db() + "/HRMDTEL.DAT").c_str());
  ScriptedCaller caller(d.start());
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  caller.send("E");
  ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
  caller.send("2");
  ASSERT_TRUE(caller.waitFor("(-------------)")) << caller.pendingText();
  caller.send("dal\r");
  ASSERT_TRUE(caller.waitFor("Error # 63 in line 730.")) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(), 1);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          "NET.NDX holds 320 positions but HRMD.DAT 10 records (6 more position "
                          "files disagree too): the database is mixed; rebuild it with quillbrn "
                          "--install",
                          "failure: Bad record number.",
                          "failure: Please notify SysOp: Program failure in Main Module of "
                          "Harrowmeldine.",
                          "failure: Error # 63 in line 730.",
                          "end: failure, exit status 1, lasted 0 minutes"));
}

TEST(DoorLogEndToEnd, ASignalThatMeansNothingToTheDoorEndsTheCallAsAHangUpNotedInTheLog) {
  DoorWithLog d;
  ScriptedCaller caller(d.start());
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  caller.signal(SIGUSR1);
  EXPECT_EQ(caller.waitExit(), 3);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          "end: hang-up or signal, exit status 3, lasted 0 minutes"));
}

TEST(DoorLogEndToEnd, ALineCutShortByAFullDiskIsNotGluedToTheNextDoorsLine) {
  DoorWithLog d;
  // The first door's file-size limit leaves room for part of its start
  // line, as a disk that fills up does; the disk has room again for the
  // second. In local mode, where the sysop reads the door's own lines.
  CallerStart cut = d.start({"-L"});
  cut.inChild = [] {
    const rlimit limit{50, 50};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  ScriptedCaller first(cut);
  ASSERT_TRUE(first.started());
  // The log named where the door found it, from the directory it started in.
  ASSERT_TRUE(first.waitFor("harrowmeldine: cannot write the log " + d.log() +
                            " (the line was cut short); going on without it"))
      << first.pendingText();
  ASSERT_TRUE(first.waitFor(kMainMenuPrompt)) << first.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(first));
  ScriptedCaller second(d.start());
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.waitFor(kMainMenuPrompt)) << second.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(second));

  // The first door's line as far as it got, then the second door's lines,
  // each on its own.
  const std::string text = readFile(d.log());
  const size_t cutEnd = text.find('\n');
  ASSERT_EQ(cutEnd, 50u) << text;
  std::smatch cutText;
  const std::string cutLine = text.substr(0, cutEnd);
  ASSERT_TRUE(std::regex_match(cutLine, cutText, stampOf(first.pid()))) << text;
  EXPECT_EQ(std::string("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left")
                .rfind(cutText[1].str(), 0),
            0u)
      << text;
  EXPECT_THAT(logTexts(d.log(), second.pid(), cutEnd + 1),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          ::testing::StartsWith("end: returned to the BBS, exit status 0")));
}

TEST(DoorLogEndToEnd, ALogThatAnotherProgramKeepsLockedHoldsNoCallUp) {
  DoorWithLog d;
  const int held = open(d.log().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ScriptedCaller caller(d.start());
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
  close(held);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          ::testing::StartsWith("end: returned to the BBS, exit status 0")));
}

TEST(DoorLogEndToEnd, ALogThatCannotBeWrittenIsOneLineAndTheCallGoesOn) {
  DoorWithLog d;
  ScriptedCaller caller(d.start({"-L", "--log", "no-such-directory/door.log"}));
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("harrowmeldine: cannot write the log " +
                             d.dir.file("no-such-directory/door.log") +
                             " (No such file or directory); going on without it"))
      << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
  caller.pump(0);
  const std::string& output = caller.output();
  const size_t first = output.find("cannot write the log");
  EXPECT_EQ(output.find("cannot write the log", first + 1), std::string::npos) << "said once";
}

TEST(DoorLogEndToEnd, AFaultEndsTheCallInTheLogItStartedIn) {
  // A relative log is the start directory's, for the signal handler too,
  // though the door has entered its database directory since.
  DoorWithLog d;
  CallerStart start = d.start();
  start.inChild = [] {
    const rlimit none{0, 0};  // no core file
    setrlimit(RLIMIT_CORE, &none);
  };
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  caller.signal(SIGSEGV);
  EXPECT_EQ(caller.waitExit(), 128 + SIGSEGV);
  EXPECT_THAT(logTexts(d.log(), caller.pid()),
              ElementsAre("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
                          "end: ended by signal SIGSEGV, exit status 139, lasted 0 minutes"));
  EXPECT_FALSE(std::filesystem::exists(d.db() + "/door.log"));
}

TEST(DoorLogEndToEnd, AFaultAfterTheLogFailedWritesNoLineEither) {
  DoorWithLog d;
  const std::string later = d.db() + "/later/door.log";
  CallerStart start = d.start({"-L", "--log", later});
  start.inChild = [] {
    const rlimit none{0, 0};  // no core file
    setrlimit(RLIMIT_CORE, &none);
  };
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("harrowmeldine: cannot write the log " + later))
      << caller.pendingText();
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  // The log could be written now; the door went on without it, and a
  // fault's end line would be a line of a call with no start.
  std::filesystem::create_directory(d.db() + "/later");
  caller.signal(SIGSEGV);
  EXPECT_EQ(caller.waitExit(), 128 + SIGSEGV);
  EXPECT_FALSE(std::filesystem::exists(later));
}

TEST(DoorLogEndToEnd, ABadStartIsOneLineAndStatus2AndNotedWhereTheLogCanBeFound) {
  DoorWithLog d;
  // The line goes on standard error, here the BBS's own log as Synchronet
  // and Magicka keep it, and into the door's log.
  const std::string errors = d.dir.file("bbs-errors.log");
  const auto withErrors = [&](CallerStart start) {
    start.inChild = [errors] {
      const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      close(fd);
    };
    return start;
  };
  // A directory the door cannot enter is noted in the log all the same,
  // relative or absolute (a BBS often throws the door's standard error
  // away); the relative one is found from where the door started.
  for (const std::string& log : {std::string("door.log"), d.log()}) {
    ScriptedCaller caller(withErrors(d.start({"--log", log}, d.dir.file("missing"))));
    ASSERT_TRUE(caller.started());
    EXPECT_EQ(caller.waitExit(), 2);
    const std::string line = "cannot enter the database directory " + d.dir.file("missing") +
                             " (No such file or directory)";
    EXPECT_EQ(readFile(errors), "harrowmeldine: " + line + "\n");
    EXPECT_THAT(logTexts(d.log(), caller.pid()), ElementsAre("bad start: " + line)) << log;
    std::remove(d.log().c_str());
  }
  {
    // The drop file is looked for in the database directory.
    std::remove((d.db() + "/DOOR32.SYS").c_str());
    ScriptedCaller caller(withErrors(d.start()));
    ASSERT_TRUE(caller.started());
    EXPECT_EQ(caller.waitExit(), 2);
    const std::string line = "drop file DOOR32.SYS: cannot open it (No such file or directory)";
    EXPECT_EQ(readFile(errors), "harrowmeldine: " + line + "\n");
    EXPECT_THAT(logTexts(d.log(), caller.pid()), ElementsAre("bad start: " + line));
  }
}

}  // namespace
}  // namespace hrmd::testing
