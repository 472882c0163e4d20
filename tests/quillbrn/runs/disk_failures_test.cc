// What a build does when the disk fails one of its calls: real files in a
// scratch directory, the failure injected through FailingDisk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nodedb/layout.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/database/install_layout.h"
#include "quillbrn/database/telnet_file.h"
#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/failing_disk.h"
#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/builder.h"
#include "quillbrn/scripted_calls.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::checkedNodeList;
using hrmd::testing::ScratchDirectory;

const char kTwoBoards[] =
    "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
    ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n";
const char kThreeBoards[] =
    "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
    ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n"
    ",2,Bellows,Conway_AR,Cy_Example,999-555-0102,9600,\r\n";

constexpr std::time_t kWeek = 7 * 24 * 3600;
// The builds here are classic.
const std::string kData(kClassicLayout.dataFileName);
const std::string kTelnet(kClassicLayout.telnetFileName);
// The build a run at kTestNow makes under --install.
const std::string kNewBuild = "db-20270111-040000";

Outcome run(Disk& disk, const std::vector<std::string>& args, std::time_t now = kTestNow) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = runQuillbrn(disk, args, out, err, now);
  return {status, out.str(), err.str()};
}

// Every file under `dir` with its bytes, links by their targets, so a test
// sees any change to a tree.
std::map<std::string, std::string> treeOf(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      tree[name] = "(directory)";
    }
  }
  return tree;
}

// The files of a database with its telnet file, in the order they are
// written.
std::vector<std::string> databaseFileNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= kKeyCount; ++k) {
    names.push_back(kClassicLayout.groupFileName(sortKeyFromNumber(k)));
    names.push_back(kClassicLayout.positionFileName(sortKeyFromNumber(k)));
  }
  names.emplace_back(kClassicLayout.dataFileName);
  names.emplace_back(kClassicLayout.telnetFileName);
  return names;
}

class DiskFailureTest : public ::testing::Test {
 protected:
  DiskFailureTest() {
    dir_.write("OLD", checkedNodeList(";A Two Boards", kTwoBoards));
    dir_.write("LIST", checkedNodeList(";A Three Boards", kThreeBoards));
  }

  ScratchDirectory dir_;
  PosixDisk real_;
  FailingDisk disk_{real_};
};

TEST_F(DiskFailureTest, AReadFailingMidListFailsTheBuildAndWritesNothing) {
  ScriptedCalls calls;
  calls.readAtMost(64);
  calls.fail(SystemCall::kPread, "LIST", EIO, 2);
  PosixDisk disk(calls);
  fs::create_directory("out");
  const Outcome outcome = run(disk, {"-o", "out", "LIST"});
  EXPECT_EQ(calls.answered(), 1);
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "quillbrn: cannot read LIST: Input/output error\n");
  EXPECT_TRUE(fs::is_empty("out"));
}

TEST_F(DiskFailureTest, ShortAndInterruptedReadsStillReadTheWholeList) {
  ScriptedCalls calls;
  calls.readAtMost(7);
  calls.fail(SystemCall::kPread, "LIST", EINTR, 2);
  PosixDisk disk(calls);
  const Outcome outcome = run(disk, {"-q", "-o", ".", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt) << outcome.err;
  EXPECT_EQ(calls.answered(), 1);
  EXPECT_EQ(fs::file_size(std::string(kClassicLayout.dataFileName)),
            3 * static_cast<uintmax_t>(kClassicLayout.recordLength));
}

struct Failure {
  const char* step;
  DiskCall call;
  std::string name;
  int err;
  std::string message;  // after "quillbrn: "
};

// Each step of an install, failed: the old build stays whole and current,
// and nothing of the new one is left.
TEST_F(DiskFailureTest, AnInstallFailingAtAnyStepLeavesTheOldBuildInPlace) {
  const std::string fresh = "root/" + kNewBuild;
  std::vector<Failure> failures = {
      {"the new build's directory", DiskCall::kMakeDirectory, kNewBuild, EACCES,
       "cannot create " + fresh + ": Permission denied"},
      {"the data file's sync", DiskCall::kSync, kData, EIO,
       "cannot write " + fresh + "/HRMD.DAT: Input/output error"},
      {"the telnet file's sync", DiskCall::kSync, kTelnet, EIO,
       "cannot write " + fresh + "/HRMDTEL.DAT: Input/output error"},
      {"the new directory's sync", DiskCall::kSyncDirectory, kNewBuild, EIO,
       "cannot write into " + fresh + ": Input/output error"},
      {"the data file's rename", DiskCall::kRename, kData, EIO,
       "cannot rename into " + fresh + "/HRMD.DAT: Input/output error"},
      {"the new link", DiskCall::kMakeLink, "current", ENOSPC,
       "cannot switch root/current: No space left on device"},
      {"the rename of current", DiskCall::kRename, "current", EIO,
       "cannot switch root/current: Input/output error"},
  };
  for (const std::string& name : databaseFileNames()) {
    failures.push_back({"a full disk", DiskCall::kAppend, name, ENOSPC,
                        "cannot write " + fresh + "/" + name + ": No space left on device"});
    failures.push_back({"a sync", DiskCall::kSync, name, EIO,
                        "cannot write " + fresh + "/" + name + ": Input/output error"});
    failures.push_back({"a close (NFS's lost write)", DiskCall::kClose, name, EIO,
                        "cannot write " + fresh + "/" + name + ": Input/output error"});
  }
  for (const Failure& f : failures) {
    SCOPED_TRACE(std::string(f.step) + " of " + f.name);
    fs::remove_all("root");
    ASSERT_EQ(run(real_, {"-q", "--install", "root", "OLD"}, kTestNow - kWeek).status, kExitBuilt);
    const auto before = treeOf("root");
    FailingDisk disk(real_);
    disk.fail(f.call, f.name, f.err);
    const Outcome outcome = run(disk, {"-q", "--install", "root", "LIST"});
    EXPECT_EQ(disk.failures(), 1);
    EXPECT_EQ(outcome.status, kExitBuildFailed);
    EXPECT_EQ(outcome.err, "quillbrn: " + f.message + "\n");
    EXPECT_EQ(treeOf("root"), before);
  }
}

// The names in a tree, without what they hold.
std::vector<std::string> namesOf(const std::map<std::string, std::string>& tree) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : tree) names.push_back(name);
  return names;
}

// A plain build that fails on any of its files before the renames leaves
// the database it replaces as it was; a failed rename leaves the files
// renamed before it (only an install is whole under every failure). No
// temporary file is left either way.
TEST_F(DiskFailureTest, APlainBuildFailingOnAnyFileLeavesTheOldDatabase) {
  std::vector<Failure> failures;
  for (const std::string& name : databaseFileNames()) {
    failures.push_back({"a full disk", DiskCall::kAppend, name, ENOSPC,
                        "cannot write out/" + name + ": No space left on device"});
    failures.push_back({"a sync", DiskCall::kSync, name, EIO,
                        "cannot write out/" + name + ": Input/output error"});
    failures.push_back({"a close (NFS's lost write)", DiskCall::kClose, name, EIO,
                        "cannot write out/" + name + ": Input/output error"});
    failures.push_back({"a rename", DiskCall::kRename, name, EIO,
                        "cannot rename into out/" + name + ": Input/output error"});
  }
  for (const Failure& f : failures) {
    SCOPED_TRACE(std::string(f.step) + " of " + f.name);
    fs::remove_all("out");
    fs::create_directory("out");
    ASSERT_EQ(run(real_, {"-q", "-o", "out", "OLD"}).status, kExitBuilt);
    const auto before = treeOf("out");
    FailingDisk disk(real_);
    disk.fail(f.call, f.name, f.err);
    const Outcome outcome = run(disk, {"-q", "-o", "out", "LIST"});
    EXPECT_EQ(outcome.status, kExitBuildFailed);
    EXPECT_EQ(outcome.err, "quillbrn: " + f.message + "\n");
    EXPECT_EQ(disk.failures(), 1);
    if (f.call == DiskCall::kRename) {
      EXPECT_EQ(namesOf(treeOf("out")), namesOf(before));
    } else {
      EXPECT_EQ(treeOf("out"), before);
    }
  }
}

// Writes that a signal interrupts or that take only part of what they are
// given are carried on where they stopped: the files on the disk are the
// bytes of a build on a disk that never does either.
TEST_F(DiskFailureTest, InterruptedAndShortWritesStillWriteEveryByte) {
  fs::create_directory("plain");
  ASSERT_EQ(run(real_, {"-q", "-o", "plain", "LIST"}).status, kExitBuilt);
  ScriptedCalls calls;
  calls.fail(SystemCall::kWrite, kData, EINTR);
  calls.shortWrite(kData, 17, 2);
  calls.shortWrite(kData, 1, 3);
  calls.fail(SystemCall::kWrite, "HMCITY.ALF", EINTR);
  calls.shortWrite("CITY.NDX", 3);
  PosixDisk disk(calls);
  fs::create_directory("out");
  const Outcome outcome = run(disk, {"-q", "-o", "out", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt) << outcome.err;
  EXPECT_EQ(calls.answered(), 5);
  EXPECT_EQ(treeOf("out"), treeOf("plain"));
}

// A file written as the safe writer writes it (the build record, the lists
// --from writes) is renamed over the old one only once it is on the disk:
// a sync that fails leaves the old file as it was.
TEST_F(DiskFailureTest, AFileWhoseSyncFailsIsNeverPutInPlace) {
  dir_.write("quillbrn.lists", "the old record");
  for (const DiskCall call : {DiskCall::kSync, DiskCall::kClose}) {
    FailingDisk disk(real_);
    disk.fail(call, "quillbrn.lists", EIO);
    EXPECT_THROW(writeFileAtomically(disk, "quillbrn.lists", "the new record"), BuildError);
    EXPECT_EQ(disk.failures(), 1);
    EXPECT_EQ(dir_.read("quillbrn.lists"), "the old record");
    EXPECT_EQ(namesOf(treeOf(".")).size(), 3u);  // OLD, LIST and the record: no temporary
  }
}

// A directory quillbrn makes whose mode it cannot set is not left behind
// empty: the build's and a root's alike, and the message names it.
TEST_F(DiskFailureTest, ADirectoryWhoseModeCannotBeSetIsRemovedAgain) {
  const struct {
    const char* name;
    std::string failing;
    std::string message;
  } rows[] = {
      {"the new build", kNewBuild, "cannot create root/" + kNewBuild + ": Operation not permitted"},
      {"a root made for the install", "root", "cannot create root: Operation not permitted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all("root");
    if (row.failing != "root") fs::create_directory("root");
    ScriptedCalls calls;
    calls.fail(SystemCall::kFchmod, row.failing, EPERM);
    PosixDisk disk(calls);
    const Outcome outcome = run(disk, {"-q", "--install", "root", "LIST"});
    EXPECT_EQ(calls.answered(), 1);
    EXPECT_EQ(outcome.status, kExitBuildFailed);
    EXPECT_EQ(outcome.err, "quillbrn: " + row.message + "\n");
    EXPECT_FALSE(fs::exists("root/" + kNewBuild));
    if (row.failing == "root") {
      EXPECT_FALSE(fs::exists("root"));
    }
  }
}

// The sync of a directory once its files are renamed in is the only thing
// that makes the renames last: its failure fails the run.
TEST_F(DiskFailureTest, AFailedSyncOfTheDirectoryIsAFailure) {
  fs::create_directory("out");
  disk_.fail(DiskCall::kSyncDirectory, "out", EIO);
  const Outcome outcome = run(disk_, {"-q", "-o", "out", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.err, "quillbrn: cannot write into out: Input/output error\n");
}

// Once ROOT/current is switched, a failed sync of ROOT is reported, and
// the new build stays where the link leads.
TEST_F(DiskFailureTest, AFailedSyncOfTheRootAfterTheSwitchKeepsTheNewBuild) {
  disk_.fail(DiskCall::kSyncDirectory, "root", EIO);
  const Outcome outcome = run(disk_, {"-q", "--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuildFailed);
  EXPECT_EQ(outcome.err, "quillbrn: cannot write into root: Input/output error\n");
  EXPECT_EQ(fs::read_symlink("root/current"), kNewBuild);
  EXPECT_TRUE(fs::exists("root/current/HRMD.DAT"));
}

TEST_F(DiskFailureTest, TheInstallLock) {
  const std::vector<Failure> failures = {
      {"held", DiskCall::kLock, ".quillbrn.lock", EWOULDBLOCK,
       "another quillbrn is installing into root; nothing written"},
      {"failed", DiskCall::kLock, ".quillbrn.lock", ENOLCK,
       "cannot lock root/.quillbrn.lock: No locks available"},
      {"not made", DiskCall::kOpenLock, ".quillbrn.lock", EROFS,
       "cannot create root/.quillbrn.lock: Read-only file system"},
      {"no root", DiskCall::kMakeDirectory, "root", EACCES,
       "cannot create root: Permission denied"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.step);
    fs::remove_all("root");
    FailingDisk disk(real_);
    disk.fail(f.call, f.name, f.err);
    const Outcome outcome = run(disk, {"--install", "root", "LIST"});
    EXPECT_EQ(outcome.status, kExitBuildFailed);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "quillbrn: " + f.message + "\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status("root/current")));
  }
}

// A stale temporary file that cannot be removed is left, and not counted;
// the build goes on.
TEST_F(DiskFailureTest, AStaleTemporaryThatCannotBeRemovedIsLeft) {
  const std::string stale = ".HRMD.DAT.quillbrn-AAAAAAAAAA";
  dir_.write(stale, "left by a crash");
  const timespec old[2] = {{kTestNow - 2 * kStaleAfterSeconds, 0},
                           {kTestNow - 2 * kStaleAfterSeconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
  disk_.fail(DiskCall::kRemove, "HRMD.DAT", EACCES);
  const Outcome outcome = run(disk_, {"LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt);
  EXPECT_EQ(outcome.out, "quillbrn: read LIST\nquillbrn: 3 records written to HRMD.DAT\n");
  EXPECT_TRUE(fs::exists(stale));
}

// A build of another user's is never removed, not even by root, who could:
// whatever that user put in it or led it to would go. The summary says
// whose it is, so the sysop knows who can remove it.
TEST_F(DiskFailureTest, AnOldBuildOfAnotherUserIsLeftAndSaysWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the old build to another user";
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "OLD"}, kTestNow - 2 * kWeek).status,
            kExitBuilt);
  ASSERT_EQ(run(real_, {"-q", "--install", "root", "OLD"}, kTestNow - kWeek).status, kExitBuilt);
  ASSERT_EQ(::chown("root/db-20261228-040000", 65534, 65534), 0);
  const auto before = treeOf("root/db-20261228-040000");
  const Outcome outcome = run(real_, {"--install", "root", "LIST"});
  EXPECT_EQ(outcome.status, kExitBuilt);
  const passwd* other = ::getpwuid(65534);
  const std::string owner = other != nullptr
                                ? std::string("user ") + other->pw_name + " (uid 65534)"
                                : std::string("uid 65534");
  EXPECT_EQ(outcome.out, "quillbrn: read LIST\nquillbrn: 3 records written to root/" + kNewBuild +
                             " (now root/current)\n"
                             "quillbrn: 1 older build of another user left as it is: "
                             "root/db-20261228-040000 belongs to " +
                             owner + ", who can remove it\n");
  EXPECT_EQ(treeOf("root/db-20261228-040000"), before);
}

// An old build whose lock or removal fails is kept, and the summary says
// why: a door holds it (its lock is taken), or it could not be removed, with
// the reason; the new build is installed all the same.
TEST_F(DiskFailureTest, AnOldBuildThatCannotGoIsKept) {
  const std::string held =
      "1 older build in use by a door, left for a later install (root/db-20261228-040000)";
  const std::string stuck = "1 older build could not be removed (root/db-20261228-040000: ";
  const std::vector<Failure> failures = {
      {"a door holds it", DiskCall::kLock, kData, EWOULDBLOCK, held},
      {"its lock", DiskCall::kLock, kData, ENOLCK, stuck + "No locks available)"},
      {"a file's removal", DiskCall::kRemove, "HMBBS.ALF", EACCES, stuck + "Permission denied)"},
      {"its directory's removal", DiskCall::kRemoveDirectory, "db-20261228-040000", EBUSY,
       stuck + "Device or resource busy)"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.step);
    fs::remove_all("root");
    ASSERT_EQ(run(real_, {"-q", "--install", "root", "OLD"}, kTestNow - 2 * kWeek).status,
              kExitBuilt);
    ASSERT_EQ(run(real_, {"-q", "--install", "root", "OLD"}, kTestNow - kWeek).status, kExitBuilt);
    FailingDisk disk(real_);
    disk.fail(f.call, f.name, f.err);
    const Outcome outcome = run(disk, {"--install", "root", "LIST"});
    EXPECT_EQ(disk.failures(), 1);
    EXPECT_EQ(outcome.status, kExitBuilt);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "quillbrn: read LIST\nquillbrn: 3 records written to root/" + kNewBuild +
                               " (now root/current)\nquillbrn: " + f.message + "\n");
    EXPECT_EQ(fs::read_symlink("root/current"), kNewBuild);
    EXPECT_TRUE(fs::is_directory("root/db-20261228-040000"));
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
