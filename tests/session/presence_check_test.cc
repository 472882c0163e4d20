#include "session/presence_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/bounded_open.h"
#include "support/door_fixture.h"
#include "support/failing_files.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/recording_host.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

const char* const kQuillbrnLine =
    "QUILLBRN.EXE with NODELIST.BBS must be run to create the database";

TEST(CheckDatabasePresent, AReadableGroupFilePassesWithTheProgramWideTrapBack) {
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"well formed", "A   1\r\nB   3\r\nD   7\r\n"},
      {"whatever its lines say", "not a group line\r\n\xff\xfe\r\nlast line without an end"},
      // An empty line stops the lookup early; the file was read, so the
      // database is there.
      {"with an empty line", "A   1\r\n\r\nB   3\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("HMBBS.ALF", c.contents);
    DoorFixture f;
    checkDatabasePresent(f.door, f.database.disk, 0);
    EXPECT_TRUE(f.host.ops().empty()) << c.name;
  }
}

TEST(CheckDatabasePresent, NoGroupFileGivesTheNoticeAndGoesBackWithoutTheMainMenu) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", std::string(95, ' '));  // the data file alone is no database
  DoorFixture f;
  f.session.colour = 2;  // as the title block leaves it
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.door, f.database.disk, 0); }),
            CallEnd::kReturnToBbs);
  EXPECT_THAT(
      f.host.ops(),
      ElementsAre(op("writeLine", "Notify your Sysop!", 1).centred(),
                  op("writeLine", "The Harrowmeldine Door database does not exist", 1).centred(),
                  op("writeLines", kQuillbrnLine, 1).centred().alerted().lineEnds(2),
                  op("waitForKey", "x", 0), op("write", "Returning to ", 1),
                  op("write", "Test BBS\x1b[;0;m", 7), op("endSession", "", 0)));
  EXPECT_EQ(std::string("Notify your Sysop!").size(), 18u);
  EXPECT_EQ(std::string("The Harrowmeldine Door database does not exist").size(), 46u);
  EXPECT_EQ(std::string(kQuillbrnLine).size(), 65u);
  EXPECT_TRUE(f.console.lines.empty());
}

TEST(CheckDatabasePresent, EveryFailureWhileReadingLeadsToTheNoticeAndNoneIsReported) {
  struct Case {
    const char* name;
    void (*prepare)(ScratchDirectory&);
  } cases[] = {
      {"missing", [](ScratchDirectory&) {}},
      // Opens, then fails on the first read.
      {"a directory",
       [](ScratchDirectory& dir) { std::filesystem::create_directory(dir.path() / "HMBBS.ALF"); }},
      {"a dangling link",
       [](ScratchDirectory& dir) {
         std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "HMBBS.ALF");
       }},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    c.prepare(dir);
    DoorFixture f;
    f.host.queueKey("\r");
    EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.door, f.database.disk, 0); }),
              CallEnd::kReturnToBbs)
        << c.name;
    ASSERT_FALSE(f.host.ops().empty()) << c.name;
    EXPECT_EQ(f.host.ops().front(), op("writeLine", "Notify your Sysop!", 1).centred()) << c.name;
    EXPECT_TRUE(f.console.lines.empty()) << c.name;
  }
}

TEST(CheckDatabasePresent, AnUnreadableGroupFileGivesTheNotice) {
  ScratchDirectory dir;
  dir.write("HMBBS.ALF", "A   1\r\n");
  DoorFixture f;
  f.database.disk.failOpen("HMBBS.ALF", EACCES);
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.door, f.database.disk, 0); }),
            CallEnd::kReturnToBbs);
  EXPECT_EQ(f.indexOf("writeLine", "Notify your Sysop!"), 0);
}

// A door whose log is kept, in a scratch directory.
struct LoggedDoor {
  LoggedDoor() : host(session, clock), door(session, host, clock, console, log) {
    host.startSession();
    host.queueKey("x");
  }
  ScratchDirectory dir;
  DoorSession session;
  FakeClock clock;
  RecordingHost host;
  RecordingConsole console;
  RecordingLog log;
  Door door;
  FailingFiles disk;
};

TEST(CheckDatabasePresent, TheLogSaysWhichFileCouldNotBeReadWhyAndWhere) {
  struct Case {
    const char* name;
    void (*prepare)(ScratchDirectory&);
    int err;  // the open fails with this errno, 0: it opens as it is
    const char* why;
  } cases[] = {
      {"missing", [](ScratchDirectory&) {}, 0, "not found"},
      {"a directory",
       [](ScratchDirectory& dir) { std::filesystem::create_directory(dir.path() / "HMBBS.ALF"); },
       0, "cannot be read (Is a directory)"},
      {"denied", [](ScratchDirectory& dir) { dir.write("HMBBS.ALF", "A   1\r\n"); }, EACCES,
       "cannot be read (Permission denied)"},
      // Taken without waiting for a writer; the look at it does not wait either.
      {"a FIFO", [](ScratchDirectory& dir) { ::mkfifo(dir.file("HMBBS.ALF").c_str(), 0600); }, 0,
       "cannot be read (not a plain file)"},
  };
  for (const Case& c : cases) {
    LoggedDoor d;
    c.prepare(d.dir);
    if (c.err != 0) d.disk.failOpen("HMBBS.ALF", c.err);
    const bool returned = returnsWithoutWaiting(d.dir.file("HMBBS.ALF"), [&] {
      try {
        checkDatabasePresent(d.door, d.disk, 0);
        ADD_FAILURE() << c.name << ": the check passed";
      } catch (const EndOfCall& end) {
        EXPECT_EQ(end.reason, CallEnd::kReturnToBbs) << c.name;
      }
    });
    ASSERT_TRUE(returned) << c.name << ": the check waited for a writer";
    EXPECT_THAT(d.log.lines, ElementsAre("no database: HMBBS.ALF " + std::string(c.why) + " in " +
                                         std::filesystem::current_path().string()))
        << c.name;
  }
  // A database that is there is worth no line.
  LoggedDoor d;
  d.dir.write("HMBBS.ALF", "A   1\r\n");
  checkDatabasePresent(d.door, d.disk, 0);
  EXPECT_TRUE(d.log.lines.empty());
}

// Started in the install root (--database db where db/current was meant):
// the line asks whether the link was meant, only when the root has one to
// a directory and the group file is simply not there.
TEST(CheckDatabasePresent, InTheInstallRootTheLogAsksWhetherCurrentWasMeant) {
  struct Case {
    const char* name;
    void (*prepare)(ScratchDirectory&);
    int err;  // the group file's open fails with this errno, 0: as it is
    const char* why;
    bool hint;
  } cases[] = {
      {"the link to a build",
       [](ScratchDirectory& dir) {
         std::filesystem::create_directory(dir.path() / "db-20260105-040000");
         std::filesystem::create_directory_symlink("db-20260105-040000", dir.path() / "current");
       },
       0, "not found", true},
      {"a directory of that name",
       [](ScratchDirectory& dir) { std::filesystem::create_directory(dir.path() / "current"); }, 0,
       "not found", true},
      {"a plain file of that name", [](ScratchDirectory& dir) { dir.write("current", "x"); }, 0,
       "not found", false},
      {"a dangling link",
       [](ScratchDirectory& dir) {
         std::filesystem::create_symlink("db-gone", dir.path() / "current");
       },
       0, "not found", false},
      {"a group file that cannot be read",
       [](ScratchDirectory& dir) {
         std::filesystem::create_directory(dir.path() / "current");
         dir.write("HMBBS.ALF", "A   1\r\n");
       },
       EACCES, "cannot be read (Permission denied)", false},
  };
  for (const Case& c : cases) {
    LoggedDoor d;
    c.prepare(d.dir);
    if (c.err != 0) d.disk.failOpen("HMBBS.ALF", c.err);
    try {
      checkDatabasePresent(d.door, d.disk, 0);
      ADD_FAILURE() << c.name << ": the check passed";
    } catch (const EndOfCall& end) {
      EXPECT_EQ(end.reason, CallEnd::kReturnToBbs) << c.name;
    }
    const std::string here = std::filesystem::current_path().string();
    EXPECT_THAT(d.log.lines,
                ElementsAre("no database: HMBBS.ALF " + std::string(c.why) + " in " + here +
                            (c.hint ? "; did you mean " + here + "/current?" : "")))
        << c.name;
  }
}

// The system's root as an install root: its group file missing and
// `current` the directory `build` (the machine's own / holds neither).
class RootAsInstallRoot : public FailingFiles {
 public:
  explicit RootAsInstallRoot(std::string build) : build_(std::move(build)) {
    failOpen("HMBBS.ALF", ENOENT);
  }
  int open(const char* name) override {
    return FailingFiles::open(std::string_view(name) == "current" ? build_.c_str() : name);
  }

 private:
  std::string build_;
};

// A door started in / asks about /current, one slash as in any other
// directory. Run in a child process, so that no other test's directory
// changes.
TEST(CheckDatabasePresent, InTheRootDirectoryTheHintNamesSlashCurrent) {
  LoggedDoor d;
  std::filesystem::create_directory(d.dir.path() / "current");
  RootAsInstallRoot files(d.dir.file("current"));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    if (::chdir("/") != 0) ::_exit(2);
    ::setenv("PWD", "/", 1);
    try {
      checkDatabasePresent(d.door, files, 0);
    } catch (const EndOfCall&) {
    }
    std::string text;
    for (const std::string& line : d.log.lines) text += line + "\n";
    const bool sent =
        ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(out[1]);
  std::string noted;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) noted.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(noted, "no database: HMBBS.ALF not found in /; did you mean /current?\n");
}

// A build removed under the door (entered through the link `current`,
// which a rebuild has since switched) has no path any more: the log names
// the directory as the sysop gave it, not ".".
TEST(CheckDatabasePresent, TheLogNamesTheDirectoryAsGivenWhenItHasGoneSince) {
  LoggedDoor d;
  const std::filesystem::path build = d.dir.path() / "build-1";
  const std::filesystem::path current = d.dir.path() / "current";
  std::filesystem::create_directory(build);
  std::filesystem::create_directory_symlink(build, current);
  const char* before = std::getenv("PWD");
  const std::string saved = before != nullptr ? before : "";
  ASSERT_EQ(::chdir(current.c_str()), 0);
  ::setenv("PWD", current.c_str(), 1);
  std::filesystem::remove(current);
  std::filesystem::create_directory(d.dir.path() / "build-2");
  std::filesystem::create_directory_symlink(d.dir.path() / "build-2", current);
  std::filesystem::remove(build);

  bool ended = false;
  try {
    checkDatabasePresent(d.door, d.disk, 0);
  } catch (const EndOfCall& end) {
    ended = end.reason == CallEnd::kReturnToBbs;
  }
  EXPECT_TRUE(ended);
  EXPECT_THAT(d.log.lines, ElementsAre("no database: HMBBS.ALF not found in " + current.string()));
  ASSERT_EQ(::chdir(d.dir.path().c_str()), 0);
  if (before != nullptr) {
    ::setenv("PWD", saved.c_str(), 1);
  } else {
    ::unsetenv("PWD");
  }
}

// A failure the error trap would continue after (one the operation was
// prepared for) is no database all the same: the trap never sees it.
TEST(CheckDatabasePresent, AFailureTheTrapWouldForgiveStillGivesTheNotice) {
  ScratchDirectory dir;
  dir.write("HMBBS.ALF", "A   1\r\n");
  DoorFixture f;
  f.database.disk.failOpenAsPreparedMissing("HMBBS.ALF");
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.door, f.database.disk, 0); }),
            CallEnd::kReturnToBbs);
  EXPECT_EQ(f.indexOf("writeLine", "Notify your Sysop!"), 0);
  EXPECT_EQ(f.indexOf("writeLine", ""), -1);  // no pending line sent by the trap
}

TEST(CheckDatabasePresent, AFailureDuringTheNoticeGoesToTheProgramWideTrap) {
  ScratchDirectory dir;
  DoorFixture f;
  f.host.failPrints(61, 1);  // the notice's first line: disk full, never recovered
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.door, f.database.disk, 0); }), CallEnd::kAborted);
  EXPECT_THAT(f.textsOf("writeLine"),
              ElementsAre("Disk is full!",
                          "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
                          "Error # 61 in line 310."));
  EXPECT_EQ(f.host.ops().back().name, "abortSession");
}

}  // namespace
}  // namespace hrmd::testing
