// Another user who can write the install root (the BBS's user, when root's
// cron builds) swaps a directory for a link between two of quillbrn's
// calls: the swap is made by the test's disk just before the call, so the
// race runs the same way every time. Whatever the swap, nothing outside
// the root is removed or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/failing_disk.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/scripted_calls.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::ScratchDirectory;

constexpr std::time_t kWeek = 7 * 24 * 3600;
const std::string kNewBuild = "db-20270111-040000";
const std::string kOldBuild = "db-20261228-040000";

Outcome run(Disk& disk, const std::vector<std::string>& args, std::time_t now = kTestNow) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = runQuillbrn(disk, args, out, err, now);
  return {status, out.str(), err.str()};
}

// The names under `dir`, so a test sees anything added or taken away.
std::vector<std::string> namesUnder(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(entry.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Moves `path` aside and puts a link to `target` in its place, as the
// other user does.
void swapForLink(const fs::path& path, const fs::path& target) {
  fs::rename(path, path.string() + ".moved");
  fs::create_symlink(target, path);
}

class InstallRaceTest : public ::testing::Test {
 protected:
  InstallRaceTest() {
    dir_.write("LIST",
               checkedNodeList(";A Two Boards",
                               "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
                               ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n"));
    // Elsewhere on the machine: what the other user would have quillbrn
    // remove or overwrite.
    fs::create_directory("victim");
    dir_.write("victim/keep", "not quillbrn's");
    dir_.write("victim/HRMD.DAT", "not quillbrn's either");
    victim_ = namesUnder("victim");
  }

  void expectVictimUntouched() {
    EXPECT_EQ(namesUnder("victim"), victim_);
    EXPECT_EQ(dir_.read("victim/keep"), "not quillbrn's");
    EXPECT_EQ(dir_.read("victim/HRMD.DAT"), "not quillbrn's either");
  }

  ScratchDirectory dir_;
  PosixDisk real_;
  std::vector<std::string> victim_;
};

// An old build of this user's, with a folder of many files in it: once the
// first is removed, the folder is swapped for a link. The rest of the
// removal goes on in the folder it entered, never through the link.
TEST_F(InstallRaceTest, AFolderOfAnOldBuildSwappedForALinkMidwayLeadsNowhere) {
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "LIST"}, kTestNow - 2 * kWeek).status,
            kExitBuilt);
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "LIST"}, kTestNow - kWeek).status, kExitBuilt);
  const fs::path old = fs::path("root") / kOldBuild;
  fs::create_directory(old / "a");
  for (const char* name : {"f1", "f2", "f3", "keep"}) dir_.write((old / "a" / name).string(), "x");
  FailingDisk disk(real_);
  disk.before(DiskCall::kRemove, "f1", [&] { swapForLink(old / "a", fs::absolute("victim")); });
  const Outcome outcome = run(disk, {"--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt) << outcome.err;
  expectVictimUntouched();
  // The folder entered is emptied where it went; the link in its place
  // keeps the build from going, and the summary says so.
  EXPECT_TRUE(fs::is_empty(old / "a.moved"));
  EXPECT_NE(outcome.out.find("1 older build could not be removed (root/" + kOldBuild),
            std::string::npos)
      << outcome.out;
}

// The old build itself swapped for a link between the listing of the root
// and its removal.
TEST_F(InstallRaceTest, AnOldBuildSwappedForALinkIsNotEntered) {
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "LIST"}, kTestNow - 2 * kWeek).status,
            kExitBuilt);
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "LIST"}, kTestNow - kWeek).status, kExitBuilt);
  const fs::path old = fs::path("root") / kOldBuild;
  FailingDisk disk(real_);
  disk.before(DiskCall::kOpenDirectory, kOldBuild,
              [&] { swapForLink(old, fs::absolute("victim")); });
  const Outcome outcome = run(disk, {"--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt) << outcome.err;
  expectVictimUntouched();
  EXPECT_EQ(namesUnder(old.string() + ".moved").size(), 16u);
  EXPECT_NE(outcome.out.find("1 older build could not be removed (root/" + kOldBuild +
                             ": Not a directory)"),
            std::string::npos)
      << outcome.out;
}

// The new build's directory swapped for a link before quillbrn enters it:
// nothing is written there, and current stays as it was.
TEST_F(InstallRaceTest, ANewBuildSwappedForALinkBeforeItIsEnteredGetsNothing) {
  FailingDisk disk(real_);
  disk.before(DiskCall::kOpenDirectory, kNewBuild,
              [&] { swapForLink(fs::path("root") / kNewBuild, fs::absolute("victim")); });
  const Outcome outcome = run(disk, {"-q", "--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.err, "quillbrn: cannot create root/" + kNewBuild +
                             " (it was replaced as it was made): Not a directory\n");
  expectVictimUntouched();
  EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
}

// Swapped between its making and the setting of its mode, which is done
// through the directory opened without following a link.
TEST_F(InstallRaceTest, ANewBuildSwappedForALinkAsItIsMadeGetsNothing) {
  ScriptedCalls calls;
  PosixDisk scripted(calls);
  FailingDisk disk(scripted);
  calls.beforeOpen(kNewBuild,
                   [&] { swapForLink(fs::path("root") / kNewBuild, fs::absolute("victim")); });
  const Outcome outcome = run(disk, {"-q", "--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.err, "quillbrn: cannot create root/" + kNewBuild +
                             " (it was replaced as it was made): Not a directory\n");
  expectVictimUntouched();
  EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
}

// Swapped after the first file: the rest go into the build's own directory
// wherever it was moved, never through the link, and the link is not made
// current.
TEST_F(InstallRaceTest, ANewBuildSwappedForALinkMidwayKeepsItsFilesToItself) {
  FailingDisk disk(real_);
  disk.before(DiskCall::kCreate, "HMNET.ALF",
              [&] { swapForLink(fs::path("root") / kNewBuild, fs::absolute("victim")); });
  const Outcome outcome = run(disk, {"-q", "--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.err, "quillbrn: root/" + kNewBuild +
                             " was moved away as quillbrn wrote it (another user can write into "
                             "root); root/current is left as it was\n");
  expectVictimUntouched();
  EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
  // Written there and taken away again: the moved directory is empty.
  EXPECT_TRUE(fs::is_empty("root/" + kNewBuild + ".moved"));
}

}  // namespace
}  // namespace hrmd::quillbrn
