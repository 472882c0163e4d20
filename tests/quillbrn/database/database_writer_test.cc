// How quillbrn puts files on disk. Links planted by another user where it
// writes: at temporary names a user could predict (.NAME.quillbrn-PID,
// from this process's id), at the final names and at the next build's
// name; whatever they point at, outside the directory, must be left exactly
// as it was. And the temporary files a run that did not finish left.
#include "quillbrn/database/database_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "quillbrn/database/install_layout.h"
#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/builder.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;

// The real disk, which these tests write on.
PosixDisk disk;
using hrmd::testing::checkedNodeList;
using hrmd::testing::ScratchDirectory;

constexpr std::time_t kMonday = 1767585600;  // 2026-01-05 04:00:00 UTC

const char* const kDatabaseFiles[] = {"HRMD.DAT",   "NET.NDX",   "HMNET.ALF",   "NODE.NDX",
                                      "HMNODE.ALF", "PHONE.NDX", "HMPHONE.ALF", "BAUD.NDX",
                                      "HMBAUD.ALF", "CITY.NDX",  "HMCITY.ALF",  "BBS.NDX",
                                      "HMBBS.ALF",  "SYSOP.NDX", "HMSYSOP.ALF"};

const char kTwoBoards[] =
    "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
    ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n";

std::string oldPredictableName(const std::string& name) {
  return "." + name + ".quillbrn-" + std::to_string(::getpid());
}

// The files another user keeps outside the door's directories, and links
// to them (and to names that do not exist yet) planted where quillbrn
// writes.
class Victims {
 public:
  explicit Victims(const ScratchDirectory& dir) : dir_(dir) { fs::create_directory("outside"); }

  // Plants `link` pointing at a file of its own in outside/ (one holding a
  // text, or, with `dangling`, one that does not exist).
  void plant(const fs::path& link, bool dangling = false) {
    const std::string target =
        "outside/victim-" + std::to_string(contents_.size() + absent_.size());
    if (dangling) {
      absent_.push_back(target);
    } else {
      contents_[target] = "the other user's " + target;
      dir_.write(target, contents_[target]);
    }
    fs::create_directories(link.parent_path().empty() ? fs::path(".") : link.parent_path());
    fs::create_symlink(dir_.path() / target, link);
  }

  void expectUntouched() const {
    for (const auto& [target, text] : contents_) EXPECT_EQ(dir_.read(target), text) << target;
    for (const std::string& target : absent_) EXPECT_FALSE(fs::exists(target)) << target;
    EXPECT_EQ(static_cast<size_t>(
                  std::distance(fs::directory_iterator("outside"), fs::directory_iterator())),
              contents_.size());
  }

 private:
  const ScratchDirectory& dir_;
  std::map<std::string, std::string> contents_;
  std::vector<std::string> absent_;
};

int quillbrn(const std::vector<std::string>& args, std::string* err = nullptr) {
  std::ostringstream out;
  std::ostringstream errors;
  int status = runQuillbrn(args, out, errors, kMonday);
  if (err != nullptr) *err = errors.str();
  return status;
}

// Every database file in `dir` is a plain file of this build, not a link.
void expectOwnDatabase(const fs::path& dir) {
  for (const char* name : kDatabaseFiles) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << dir / name;
  }
  hrmd::testing::TestDatabase db;
  fs::path back = fs::current_path();
  fs::current_path(dir);
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 2);
  db.close();
  fs::current_path(back);
}

TEST(PlantedLinkTest, ABuildIntoADirectoryWritesThroughNoLink) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A Two Boards", kTwoBoards));
  Victims victims(dir);
  for (const char* name : kDatabaseFiles) {
    victims.plant(fs::path("out") / oldPredictableName(name));
    victims.plant(fs::path("out") / name, /*dangling=*/std::string(name) == "HRMD.DAT");
  }
  EXPECT_EQ(quillbrn({"-q", "-o", "out", "LIST"}), kExitBuilt);
  victims.expectUntouched();
  expectOwnDatabase("out");
}

TEST(PlantedLinkTest, AnInstallWritesThroughNoLink) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A Two Boards", kTwoBoards));
  Victims victims(dir);
  victims.plant(fs::path("root") / oldPredictableName("current"));
  // The name this build would take, as a link to a directory elsewhere.
  fs::create_directory("outside/build");
  fs::create_symlink(dir.path() / "outside/build", "root/db-20260105-040000");
  EXPECT_EQ(quillbrn({"-q", "--install", "root", "LIST"}), kExitBuilt);
  EXPECT_TRUE(fs::is_empty("outside/build"));
  EXPECT_TRUE(fs::remove("outside/build"));
  victims.expectUntouched();
  EXPECT_EQ(fs::read_symlink("root/current"), "db-20260105-040000-2");
  expectOwnDatabase("root/current");
}

TEST(PlantedLinkTest, ALinkInPlaceOfTheInstallLockStopsTheInstall) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A Two Boards", kTwoBoards));
  Victims victims(dir);
  for (bool dangling : {false, true}) {
    fs::remove_all("root");
    victims.plant("root/.quillbrn.lock", dangling);
    std::string err;
    EXPECT_EQ(quillbrn({"-q", "--install", "root", "LIST"}, &err), kExitBuildFailed);
    EXPECT_EQ(err,
              "quillbrn: root/.quillbrn.lock is a symbolic link; remove it so quillbrn can lock "
              "the install\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
  }
  victims.expectUntouched();
}

// Nor does a FIFO there, which a lock on it would not keep a second
// install out of as a plain file's does.
TEST(PlantedLinkTest, AFifoInPlaceOfTheInstallLockStopsTheInstall) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A Two Boards", kTwoBoards));
  fs::create_directory("root");
  ASSERT_EQ(::mkfifo("root/.quillbrn.lock", 0644), 0);
  std::string err;
  EXPECT_EQ(quillbrn({"-q", "--install", "root", "LIST"}, &err), kExitBuildFailed);
  EXPECT_EQ(err,
            "quillbrn: root/.quillbrn.lock is not a plain file; remove it so quillbrn can lock "
            "the install\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
}

TEST(PlantedLinkTest, TheNewListOfADiffIsWrittenThroughNoLink) {
  ScratchDirectory dir;
  const std::string oldList = checkedNodeList(";A Our List -- Day number 002", kTwoBoards);
  const std::string newList = checkedNodeList(
      ";A Our List -- Day number 009",
      std::string(kTwoBoards) + ",2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,\r\n");
  const std::string newFirst = newList.substr(0, newList.find("\r\n"));
  fs::create_directory("inbound");
  dir.write("inbound/NODELIST.002", oldList);
  dir.write("NODEDIFF.009", oldList.substr(0, oldList.find("\r\n")) + "\r\nD1\r\nA1\r\n" +
                                newFirst +
                                "\r\nC2\r\nA1\r\n,2,Mill,Conway_AR,Cy_Example,999-555-0102,2400,"
                                "\r\n\x1a");
  Victims victims(dir);
  victims.plant(fs::path("inbound") / oldPredictableName("NODELIST.009"));
  victims.plant("inbound/NODELIST.009");
  fs::create_directory("db");
  EXPECT_EQ(quillbrn({"-q", "-o", "db", "--diff", "NODEDIFF.009", "inbound/NODELIST.002"}),
            kExitBuilt);
  victims.expectUntouched();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("inbound/NODELIST.009")));
  EXPECT_EQ(dir.read("inbound/NODELIST.009"), newList);
  // Only the planted link is left beside the lists: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator("inbound"), fs::directory_iterator()), 3);
}

// A message names the file the sysop knows, never the temporary name
// beside it.
TEST(WriteFileAtomicallyTest, AFailureNamesTheFileNotItsTemporaryName) {
  ScratchDirectory dir;
  try {
    writeFileAtomically(disk, "inbound/NODELIST.003", "a list");
    ADD_FAILURE() << "written";
  } catch (const BuildError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot write inbound/NODELIST.003: No such file or directory");
  }
}

// The temporary files beside the lists in `directory`: none once a file
// is in place or given up.
std::vector<std::string> temporariesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".quillbrn-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A file on its way stays out of sight until it is put in place, waited
// for on a thread of its own or not; given up, it leaves nothing behind.
TEST(PendingFileTest, TheOldFileStandsUntilTheNewOneIsPutInPlace) {
  ScratchDirectory dir;
  fs::create_directory("inbound");
  for (bool background : {false, true}) {
    const std::string why = background ? "waited for in the background" : "waited for at once";
    dir.write("inbound/NODELIST.009", "the old list");
    {
      PendingFile given(disk, fs::path("inbound/NODELIST.009"), "a list given up");
      if (background) given.waitInBackground();
      EXPECT_EQ(temporariesIn("inbound").size(), 1u) << why;
      EXPECT_EQ(dir.read("inbound/NODELIST.009"), "the old list") << why;
    }
    EXPECT_EQ(temporariesIn("inbound"), std::vector<std::string>{}) << why;
    EXPECT_EQ(dir.read("inbound/NODELIST.009"), "the old list") << why;

    PendingFile kept(disk, fs::path("inbound/NODELIST.009"), "the new list");
    if (background) kept.waitInBackground();
    EXPECT_EQ(dir.read("inbound/NODELIST.009"), "the old list") << why;
    kept.commit();
    EXPECT_EQ(dir.read("inbound/NODELIST.009"), "the new list") << why;
    EXPECT_EQ(temporariesIn("inbound"), std::vector<std::string>{}) << why;
  }
}

TEST(PendingFileTest, AFileThatCannotBePutInPlaceLeavesNothingBehind) {
  ScratchDirectory dir;
  fs::create_directories("inbound/NODELIST.009/in-use");
  for (bool background : {false, true}) {
    PendingFile file(disk, fs::path("inbound/NODELIST.009"), "the new list");
    if (background) file.waitInBackground();
    try {
      file.commit();
      ADD_FAILURE() << "put in place over a directory";
    } catch (const BuildError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot rename into inbound/NODELIST.009: Is a directory");
    }
    EXPECT_EQ(temporariesIn("inbound"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory("inbound/NODELIST.009/in-use"));
  }
}

// Sets the time a file (or a link itself) was last changed.
void setChanged(const char* path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A run killed between writing and renaming leaves its temporary file; a
// later run removes it, and only it: not another user's, not one a run
// still writes, not one of a name quillbrn never makes.
TEST(StaleTemporariesTest, RemovesOnlyThisUsersOwnLeftOverFiles) {
  ScratchDirectory dir;
  const std::time_t old = kMonday - kStaleAfterSeconds - 1;
  const struct {
    const char* name;
    bool removed;
  } rows[] = {
      {".HRMD.DAT.quillbrn-AbCdEfGh12", true},      {".NODELIST.009.quillbrn-0123456789", true},
      {".quillbrn.from.quillbrn-zzzzzzzzzz", true}, {".HRMD.DAT.quillbrn-short", false},
      {".HRMD.DAT.quillbrn-AbCdEfGh1!", false},     {"HRMD.DAT.quillbrn-AbCdEfGh12", false},
      {".HRMD.DAT.quillbrn-AbCdEfGh12.bak", false},
  };
  for (const auto& row : rows) {
    dir.write(row.name, "left over");
    setChanged(row.name, old);
  }
  fs::create_symlink("db-20260105-040000", ".current.quillbrn-LinkLinkLi");
  setChanged(".current.quillbrn-LinkLinkLi", old);
  dir.write(".CITY.NDX.quillbrn-Writing123", "a run at work");
  setChanged(".CITY.NDX.quillbrn-Writing123", kMonday - 60);
  dir.write(".BBS.NDX.quillbrn-OtherUser1", "another user's");
  setChanged(".BBS.NDX.quillbrn-OtherUser1", old);
  ASSERT_EQ(::lchown(".BBS.NDX.quillbrn-OtherUser1", 4242, 4242), 0);
  fs::create_directory(".NET.NDX.quillbrn-Directory");
  setChanged(".NET.NDX.quillbrn-Directory", old);

  EXPECT_EQ(removeStaleTemporaries(disk, ".", kMonday), 4);
  for (const auto& row : rows) EXPECT_NE(fs::exists(row.name), row.removed) << row.name;
  EXPECT_FALSE(fs::exists(fs::symlink_status(".current.quillbrn-LinkLinkLi")));
  EXPECT_TRUE(fs::exists(".CITY.NDX.quillbrn-Writing123"));
  EXPECT_TRUE(fs::exists(".BBS.NDX.quillbrn-OtherUser1"));
  EXPECT_TRUE(fs::is_directory(".NET.NDX.quillbrn-Directory"));
  EXPECT_EQ(removeStaleTemporaries(disk, "missing", kMonday), 0);
}

// A temporary file is left over from the moment it is an hour old, and
// not a second before.
TEST(StaleTemporariesTest, AnHourOldIsLeftOver) {
  const struct {
    std::time_t age;
    bool removed;
  } rows[] = {{3599, false}, {3600, true}};
  for (const auto& row : rows) {
    ScratchDirectory dir;
    dir.write(".HRMD.DAT.quillbrn-AbCdEfGh12", "left over");
    setChanged(".HRMD.DAT.quillbrn-AbCdEfGh12", kMonday - row.age);
    EXPECT_EQ(removeStaleTemporaries(disk, ".", kMonday), row.removed ? 1 : 0) << row.age;
    EXPECT_NE(fs::exists(".HRMD.DAT.quillbrn-AbCdEfGh12"), row.removed) << row.age;
  }
}

// Every run clears up after the ones before it, wherever it writes.
TEST(StaleTemporariesTest, EachRunRemovesThemWhereItWrites) {
  ScratchDirectory dir;
  dir.write("LIST", checkedNodeList(";A Two Boards", kTwoBoards));
  fs::create_directory("out");
  dir.write("out/.HRMD.DAT.quillbrn-AbCdEfGh12", "left over");
  setChanged("out/.HRMD.DAT.quillbrn-AbCdEfGh12", kMonday - kStaleAfterSeconds - 1);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runQuillbrn({"-o", "out", "LIST"}, out, err, kMonday), kExitBuilt);
  EXPECT_EQ(out.str(),
            "quillbrn: removed 1 temporary file that a run which did not finish left in out\n"
            "quillbrn: read LIST\n"
            "quillbrn: 2 records written to out\n");
  EXPECT_FALSE(fs::exists("out/.HRMD.DAT.quillbrn-AbCdEfGh12"));
  expectOwnDatabase("out");
}

}  // namespace
}  // namespace hrmd::quillbrn
