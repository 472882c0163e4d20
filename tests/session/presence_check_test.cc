#include "session/presence_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/door_fixture.h"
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
    checkDatabasePresent(f.state);
    EXPECT_TRUE(f.host.ops().empty()) << c.name;
    EXPECT_EQ(&f.door.trap(), &f.door.errorTrap) << c.name;
  }
}

TEST(CheckDatabasePresent, NoGroupFileGivesTheNoticeAndGoesBackWithoutTheMainMenu) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", std::string(95, ' '));  // the data file alone is no database
  DoorFixture f;
  f.session.colour = 2;  // as the title block leaves it
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.state); }), CallEnd::kReturnToBbs);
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
  EXPECT_EQ(&f.door.trap(), &f.door.errorTrap);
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
    // The program-wide trap would send a line and continue for an expected
    // 53; the temporary one must not.
    f.session.expectedError = 53;
    f.host.queueKey("\r");
    EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.state); }), CallEnd::kReturnToBbs) << c.name;
    ASSERT_FALSE(f.host.ops().empty()) << c.name;
    EXPECT_EQ(f.host.ops().front(), op("writeLine", "Notify your Sysop!", 1).centred()) << c.name;
    EXPECT_EQ(f.session.expectedError, 53) << c.name;
    EXPECT_EQ(f.session.retryCount, 0) << c.name;
  }
}

TEST(CheckDatabasePresent, AnUnreadableGroupFileGivesTheNotice) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  ScratchDirectory dir;
  dir.write("HMBBS.ALF", "A   1\r\n");
  ::chmod((dir.path() / "HMBBS.ALF").c_str(), 0);
  DoorFixture f;
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.state); }), CallEnd::kReturnToBbs);
  EXPECT_EQ(f.indexOf("writeLine", "Notify your Sysop!"), 0);
}

TEST(CheckDatabasePresent, AFailureDuringTheNoticeGoesToTheProgramWideTrap) {
  ScratchDirectory dir;
  DoorFixture f;
  f.host.failPrints(61, 1);  // the notice's first line: disk full, never recovered
  f.host.queueKey("x");
  EXPECT_EQ(f.endOf([&] { checkDatabasePresent(f.state); }), CallEnd::kAborted);
  EXPECT_THAT(f.textsOf("writeLine"),
              ElementsAre("Disk is full!",
                          "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
                          "Error # 61 in line 310."));
  EXPECT_EQ(f.host.ops().back().name, "abortSession");
  EXPECT_EQ(f.session.expectedError, 61);
}

}  // namespace
}  // namespace hrmd::testing
