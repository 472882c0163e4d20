#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "host/operation_failed.h"
#include "nodedb/node_database.h"
#include "quillbrn/database/install_layout.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/runs/builder.h"
#include "support/failing_files.h"
#include "support/key_search.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::doorSearch;
using hrmd::testing::ScratchDirectory;

constexpr std::time_t kMonday = 1767585600;  // 2026-01-05 04:00:00 UTC
constexpr std::time_t kWeek = 7 * 24 * 3600;

int install(const fs::path& root, const fs::path& list, std::time_t now) {
  std::ostringstream out;
  std::ostringstream err;
  int status = runQuillbrn({"-q", "--install", root.string(), list.string()}, out, err, now);
  EXPECT_EQ(err.str(), "");
  return status;
}

std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string list(const std::string& boards) {
  return checkedNodeList(
      ";A List", "Host,124,Host_Board,Dallas_TX,Ann_Example,1-999-555-0100,9600,\r\n" + boards);
}

TEST(InstallTest, NamesBuildsByTimeKeepsThePreviousAndRemovesOlderOnes) {
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::path root = dir.path() / "doors" / "hrmd";
  ASSERT_EQ(install(root, "LIST", kMonday), kExitBuilt);
  EXPECT_EQ(namesIn(root),
            (std::set<std::string>{".quillbrn.lock", "current", "db-20260105-040000"}));
  EXPECT_EQ(fs::read_symlink(root / "current"), "db-20260105-040000");
  // A second build in the same second gets a fresh directory of its own.
  ASSERT_EQ(install(root, "LIST", kMonday), kExitBuilt);
  EXPECT_EQ(fs::read_symlink(root / "current"), "db-20260105-040000-2");
  ASSERT_EQ(install(root, "LIST", kMonday + kWeek), kExitBuilt);
  EXPECT_EQ(namesIn(root), (std::set<std::string>{".quillbrn.lock", "current",
                                                  "db-20260105-040000-2", "db-20260112-040000"}));
  EXPECT_EQ(fs::read_symlink(root / "current"), "db-20260112-040000");
  EXPECT_EQ(namesIn(root / "current").size(), 16u);  // the telnet file too
}

TEST(InstallTest, LeavesEverythingAsItWasWhenTheBuildFails) {
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::path root = dir.path() / "root";
  ASSERT_EQ(install(root, "LIST", kMonday), kExitBuilt);
  dir.write("EMPTY", checkedNodeList(";A nothing here", ""));
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runQuillbrn({"-q", "--install", root.string(), "EMPTY"}, out, err, kMonday + kWeek),
            kExitBuildFailed);
  EXPECT_EQ(namesIn(root),
            (std::set<std::string>{".quillbrn.lock", "current", "db-20260105-040000"}));
  EXPECT_EQ(fs::read_symlink(root / "current"), "db-20260105-040000");
}

TEST(InstallTest, OneInstallAtATime) {
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::create_directory("root");
  int held = ::open("root/.quillbrn.lock", O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runQuillbrn({"--install", "root", "LIST"}, out, err, kMonday), kExitBuildFailed);
  EXPECT_EQ(err.str(), "quillbrn: another quillbrn is installing into root; nothing written\n");
  EXPECT_EQ(namesIn("root"), std::set<std::string>{".quillbrn.lock"});
  ::close(held);
  EXPECT_EQ(install("root", "LIST", kMonday), kExitBuilt);
}

TEST(InstallTest, RefusesToReplaceACurrentThatIsNotALink) {
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::create_directories("root/current");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runQuillbrn({"--install", "root", "LIST"}, out, err, kMonday), kExitBuildFailed);
  EXPECT_EQ(err.str(),
            "quillbrn: root/current exists and is not a symbolic link; move it away so "
            "quillbrn can manage it\n");
  EXPECT_EQ(namesIn("root"), (std::set<std::string>{".quillbrn.lock", "current"}));
}

// A door started in ROOT/current is between two searches when the weekly
// rebuild runs. Its second search must see the database it started with,
// whole; a door started after the rebuild sees the new one.
TEST(InstallTest, ADoorBetweenTwoSearchesKeepsReadingTheBuildItStartedIn) {
  ScratchDirectory dir;
  dir.write("OLD", list(",1,Dale_Relay,Dale_City_TX,Bo_Old,1-999-555-0101,2400,\r\n"
                        ",2,Dalton_Depot,Dalton_TX,Cy_Old,1-999-555-0102,9600,\r\n"));
  dir.write("NEW", list(",1,Austin_Anvil,Austin_TX,Di_New,1-999-555-0103,9600,\r\n"
                        ",2,Dallas_Depot,Dallas_TX,Ed_New,1-999-555-0104,9600,\r\n"
                        ",3,Denton_Den,Denton_TX,Fay_New,1-999-555-0105,9600,\r\n"));
  fs::path root = dir.path() / "hrmd";
  ASSERT_EQ(install(root, dir.path() / "OLD", kMonday), kExitBuilt);

  fs::current_path(root / "current");  // how the BBS starts the door
  hrmd::testing::TestDatabase door;
  door.openNodeDatabase(kClassicLayout);
  IndexBuffer buffer;
  std::vector<int> first = doorSearch(door, SortKey::kCity, "d", buffer);
  ASSERT_EQ(first, (std::vector<int>{2, 1, 3}));  // Dale City, Dallas, Dalton

  ASSERT_EQ(install(root, dir.path() / "NEW", kMonday + kWeek), kExitBuilt);

  // The next search and record reads: the old build's files, all of them.
  EXPECT_EQ(door.recordCount(), 3);
  EXPECT_EQ(doorSearch(door, SortKey::kCity, "d", buffer), first);
  EXPECT_EQ(door.readNodeRecord(first[0]).field[6], "Dale Relay          ");
  EXPECT_EQ(door.readNodeRecord(first[2]).field[6], "Dalton Depot        ");
  EXPECT_TRUE(doorSearch(door, SortKey::kCity, "AUSTIN", buffer).empty());
  EXPECT_EQ(doorSearch(door, SortKey::kSysop, "old", buffer), (std::vector<int>{2, 3}));

  // A door started now reads the new build. (Both doors share this test's
  // working directory, so the first door's is kept open to go back to.)
  int firstDoorDirectory = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(firstDoorDirectory, 0);
  fs::current_path(root / "current");
  hrmd::testing::TestDatabase next;
  next.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(next.recordCount(), 4);
  std::vector<int> austin = doorSearch(next, SortKey::kCity, "AUSTIN", buffer);
  ASSERT_EQ(austin.size(), 1u);
  EXPECT_EQ(next.readNodeRecord(austin[0]).field[7], "Di New              ");
  next.close();
  ASSERT_EQ(::fchdir(firstDoorDirectory), 0);
  ::close(firstDoorDirectory);

  // Two rebuilds later the door is still in its build: the build is kept
  // while the door holds its data file, and the summary says so.
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runQuillbrn({"--install", root.string(), (dir.path() / "NEW").string()}, out, err,
                        kMonday + 2 * kWeek),
            kExitBuilt);
  EXPECT_EQ(err.str(), "");
  const fs::path oldBuild = root / "db-20260105-040000";
  EXPECT_NE(
      out.str().find("\nquillbrn: 1 older build in use by a door, left for a later install (" +
                     oldBuild.string() + ")\n"),
      std::string::npos)
      << out.str();
  EXPECT_TRUE(fs::exists(oldBuild / "HRMD.DAT"));
  EXPECT_EQ(doorSearch(door, SortKey::kCity, "d", buffer), first);
  EXPECT_EQ(door.readNodeRecord(first[2]).field[6], "Dalton Depot        ");

  // Once the door has ended, the next install removes it.
  door.close();
  ASSERT_EQ(install(root, dir.path() / "NEW", kMonday + 3 * kWeek), kExitBuilt);
  EXPECT_FALSE(fs::exists(oldBuild));
  EXPECT_EQ(namesIn(root), (std::set<std::string>{".quillbrn.lock", "current", "db-20260119-040000",
                                                  "db-20260126-040000"}));
}

// An old build holding both data files (copied in by hand): a door there
// reads the wide one and holds its lock, so the install looks for the door
// on that one and keeps the build, not only on the classic file beside it.
TEST(InstallTest, ABuildWithBothDataFilesIsKeptWhileADoorHoldsTheWideOne) {
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::path root = dir.path() / "root";
  ASSERT_EQ(install(root, "LIST", kMonday), kExitBuilt);
  ASSERT_EQ(install(root, "LIST", kMonday + kWeek), kExitBuilt);
  const fs::path oldBuild = root / "db-20260105-040000";
  dir.write(oldBuild / "HRMDWIDE.DAT", "copied in by hand");
  const int door = ::open((oldBuild / "HRMDWIDE.DAT").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(door, LOCK_SH), 0);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runQuillbrn({"--install", root.string(), "LIST"}, out, err, kMonday + 2 * kWeek),
            kExitBuilt);
  EXPECT_NE(out.str().find("1 older build in use by a door, left for a later install (" +
                           oldBuild.string() + ")"),
            std::string::npos)
      << out.str();
  EXPECT_TRUE(fs::exists(oldBuild / "HRMD.DAT"));
  ::close(door);
}

// The sysop pointed `current` back at an older build by hand, in any of
// the ways a shell writes it. That build is the one doors are in: the
// next install keeps it, whatever the link's text.
TEST(InstallTest, KeepsTheBuildTheLinkLeadsToHoweverItIsWritten) {
  const std::string kept = "db-20260105-040000";
  for (const std::string& text : {kept + "/", "./" + kept, "./" + kept + "/", std::string("ABS")}) {
    ScratchDirectory dir;
    dir.write("LIST", list(""));
    fs::path root = dir.path() / "root";
    ASSERT_EQ(install(root, "LIST", kMonday), kExitBuilt);
    ASSERT_EQ(install(root, "LIST", kMonday + kWeek), kExitBuilt);
    fs::remove(root / "current");
    fs::create_symlink(text == "ABS" ? (root / kept).string() : text, root / "current");
    ASSERT_EQ(install(root, "LIST", kMonday + 2 * kWeek), kExitBuilt);
    EXPECT_EQ(namesIn(root),
              (std::set<std::string>{".quillbrn.lock", "current", kept, "db-20260119-040000"}))
        << text;
    EXPECT_EQ(namesIn(root / kept).size(), 16u) << text;
  }
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A sysop's cron job as root with umask 077 still leaves a build the door,
// run as the BBS's user, can enter and read: every folder quillbrn makes is
// 0755 and every file 0644, whatever the umask.
TEST(InstallTest, TheBuildIsReadableByAllWhateverTheUmask) {
  for (const mode_t mask : {mode_t{077}, mode_t{027}}) {
    ScratchDirectory dir;
    dir.write("LIST", list(""));
    fs::create_directory("out");
    const mode_t before = ::umask(mask);
    const fs::path root = dir.path() / "doors" / "hrmd";
    std::ostringstream out;
    std::ostringstream err;
    const int installed =
        runQuillbrn({"-q", "--install", root.string(), "LIST"}, out, err, kMonday);
    const int written = runQuillbrn({"-q", "-o", "out", "LIST"}, out, err, kMonday);
    ::umask(before);
    ASSERT_EQ(installed, kExitBuilt) << err.str();
    ASSERT_EQ(written, kExitBuilt) << err.str();
    for (const fs::path& folder : {root.parent_path(), root, root / "db-20260105-040000"}) {
      EXPECT_EQ(modeOf(folder), 0755u) << folder << " under umask " << mask;
    }
    EXPECT_EQ(modeOf(root / ".quillbrn.lock"), 0644u) << "umask " << mask;
    for (const fs::path& build : {root / "db-20260105-040000", dir.path() / "out"}) {
      for (const auto& entry : fs::directory_iterator(build)) {
        EXPECT_EQ(modeOf(entry.path()), 0644u) << entry.path() << " under umask " << mask;
      }
    }
  }
}

// Root building into a folder the BBS's user owns: the summary says whose
// the folder is and what follows from it.
TEST(InstallTest, ABuildIntoAnotherUsersRootSaysWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the root to another user";
  ScratchDirectory dir;
  dir.write("LIST", list(""));
  fs::create_directory("db");
  ASSERT_EQ(::chown("db", 65534, 65534), 0);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runQuillbrn({"--install", "db", "LIST"}, out, err, kMonday), kExitBuilt) << err.str();
  const passwd* other = ::getpwuid(65534);
  const std::string owner = other != nullptr
                                ? std::string("user ") + other->pw_name + " (uid 65534)"
                                : std::string("uid 65534");
  EXPECT_EQ(out.str(),
            "quillbrn: read LIST\n"
            "quillbrn: 1 record written to db/db-20260105-040000 (now db/current)\n"
            "quillbrn: 1 field cut (phone 1)\n"
            "quillbrn: db belongs to " +
                owner +
                " and this build to user root (uid 0), readable by all; an install run as " +
                owner + " cannot remove it: run quillbrn as that user\n");
  EXPECT_EQ(err.str(), "");
}

TEST(BuildDirectoryNameTest, IsTheUtcTimeOfTheBuild) {
  EXPECT_EQ(buildDirectoryName(kMonday), "db-20260105-040000");
  EXPECT_EQ(buildDirectoryName(0), "db-19700101-000000");
}

}  // namespace
}  // namespace hrmd::quillbrn
