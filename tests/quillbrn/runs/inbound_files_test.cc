// What --from does with the strange files an inbound directory may hold: a
// FIFO, a huge file, a list dated in the future or of another network, a
// difference file that leads backwards, a list in the way of a new one.
// Each costs neither a hang, nor the machine's memory, nor the callers'
// database, and each is named in a warning that -q does not hide.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/build_record.h"
#include "quillbrn/weekly_lists.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using namespace hrmd::testing;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

int recordsIn(const fs::path& database) {
  const fs::path back = fs::current_path();
  fs::current_path(database);
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  const int count = db.recordCount();
  db.close();
  fs::current_path(back);
  return count;
}

std::string started(int w) {
  return "quillbrn: started from in/NODELIST." + std::string(kWeeks[w].day) + ", the list of " +
         kWeeks[w].date + "\n";
}

std::string applied(int w, const std::string& how) {
  return "quillbrn: applied in/NODEDIFF." + std::string(kWeeks[w].day) + ": in/NODELIST." +
         kWeeks[w].day + " " + how + ", the list of " + kWeeks[w].date + " (checksum " +
         statedSum(weekList(w)) + " correct)\n";
}

std::string records(int n, const std::string& where = "db") {
  return "quillbrn: " + std::to_string(n) + (n == 1 ? " record" : " records") + " written to " +
         where + "\n";
}

// A list of the test network dated `date`, with one board.
std::string datedList(const std::string& date, const std::string& day) {
  return checkedNodeList(weekTitle(date, day),
                         "Host,124,Big_D_Net,Dallas_TX,Ann_Example,999-555-0100,9600,\r\n");
}

// Runs --from in/ into db/ (made here), quietly too, and expects both runs
// to warn alike and to build.
struct FromRun {
  Outcome loud;
  Outcome quiet;
};
FromRun fromRun() {
  fs::create_directories("db");
  FromRun run{quillbrn({"--from", "in", "-o", "db"}), quillbrn({"-q", "--from", "in", "-o", "db"})};
  EXPECT_EQ(run.loud.status, kExitBuilt) << run.loud.err;
  EXPECT_EQ(run.quiet.err, run.loud.err);
  EXPECT_EQ(run.quiet.out, "");
  return run;
}

// Nothing the builder reads or compares is opened before it is known to be
// a regular file: a FIFO at a name it reads, or at one it would replace,
// is named and left as it is; no run waits on it.
TEST(InboundFilesTest, AFifoIsNamedAndNeverWaitedOn) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODEDIFF.359", weekDiff(1));
  ASSERT_EQ(::mkfifo("in/NODELIST.359", 0644), 0);  // the name the new list takes
  ASSERT_EQ(::mkfifo("in/NODEDIFF.001", 0644), 0);
  fs::create_directories("db");
  ASSERT_EQ(::mkfifo("db/quillbrn.from", 0644), 0);
  const std::string fifos =
      "quillbrn: warning: cannot read in/NODEDIFF.001: it is a FIFO, not a regular file; "
      "skipped\n"
      "quillbrn: warning: cannot read in/NODELIST.359: it is a FIFO, not a regular file; "
      "skipped\n"
      "quillbrn: warning: cannot read in/NODELIST.359: it is a FIFO, not a regular file; it "
      "is not replaced; the database is built all the same, and the next run applies "
      "in/NODEDIFF.359 again\n";
  Outcome run = quillbrn({"--from", "in", "-o", "db"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err,
            "quillbrn: warning: cannot read db/quillbrn.from: it is a FIFO, not a regular file; "
            "the database is built again\n" +
                fifos);
  EXPECT_EQ(run.out, started(0) + applied(1, "not written") + records(4));
  EXPECT_TRUE(fs::is_fifo("in/NODELIST.359"));
  EXPECT_TRUE(fs::is_regular_file("db/quillbrn.from"));  // replaced by the build's record
  EXPECT_EQ(recordsIn("db"), 4);
  run = quillbrn({"-q", "--from", "in", "-o", "db"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err, fifos);
}

// A new list is never written over a file of its name that is not the
// same list: another year's list of that day number, a directory, a link.
// The summary says it was not written, and the database is built from it.
TEST(InboundFilesTest, ANewListNeverReplacesAFileOfItsName) {
  const std::string lastYear = datedList("Friday, January 2, 2026", "001");
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string warning;
  } rows[] = {
      {"another year's list", [&] { writeFile("in/NODELIST.001", lastYear); },
       "quillbrn: warning: in/NODELIST.001 is there already and is not the list in/NODEDIFF.001 "
       "makes, so it is not replaced (move it away if it is not the network's); the database is "
       "built all the same, and the next run applies in/NODEDIFF.001 again\n"},
      {"a directory", [] { fs::create_directory("in/NODELIST.001"); },
       "quillbrn: warning: cannot read in/NODELIST.001: Is a directory; skipped\n"
       "quillbrn: warning: cannot read in/NODELIST.001: Is a directory; it is not replaced; the "
       "database is built all the same, and the next run applies in/NODEDIFF.001 again\n"},
      {"a link",
       [&] {
         writeFile("elsewhere", weekList(2));
         fs::create_symlink("../elsewhere", "in/NODELIST.001");
       },
       "quillbrn: warning: cannot read in/NODELIST.001: it is a symbolic link, not a regular "
       "file; skipped\n"
       "quillbrn: warning: cannot read in/NODELIST.001: it is a symbolic link, not a regular "
       "file; it is not replaced; the database is built all the same, and the next run applies "
       "in/NODEDIFF.001 again\n"},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    fs::create_directories("in");
    dir.write("in/NODELIST.359", weekList(1));
    dir.write("in/NODEDIFF.001", weekDiff(2));
    row.plant();
    FromRun run = fromRun();
    EXPECT_EQ(run.loud.err, row.warning) << row.name;
    EXPECT_EQ(run.loud.out, started(1) + applied(2, "not written") + records(5)) << row.name;
    EXPECT_EQ(recordsIn("db"), 5) << row.name;
  }
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.359", weekList(1));
  dir.write("in/NODEDIFF.001", weekDiff(2));
  dir.write("in/NODELIST.001", lastYear);
  fromRun();
  EXPECT_EQ(dir.read("in/NODELIST.001"), lastYear);
}

// Reads are bounded: a file that could be no list is refused unread, so a
// gigabyte costs no memory (the file is sparse: no disk either).
TEST(InboundFilesTest, AHugeFileIsRefusedUnread) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODELIST.Z50", "PK\x03\x04");
  fs::resize_file("in/NODELIST.Z50", size_t{1} << 30);
  FromRun run = fromRun();
  EXPECT_EQ(run.loud.err,
            "quillbrn: warning: in/NODELIST.Z50 is larger than 184 MB, which no node list or "
            "difference file is; it is not read; skipped\n");
  EXPECT_EQ(run.loud.out, started(0) + records(3));
}

// A list dated far ahead would stay the newest for good, and every later
// difference file would be "older". It is never started from, and no
// difference file leads to one.
TEST(InboundFilesTest, AListDatedInTheFutureIsNeverStartedFrom) {
  ScratchDirectory dir;
  fs::create_directories("in");
  const std::string future = datedList("Friday, December 18, 2996", "352");
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODELIST.999", future);
  dir.write("in/NODEDIFF.359", weekDiff(1));
  // Within the margin: a list dated four weeks after the test's today.
  dir.write("in/NODEDIFF.008",
            diffBetween(weekList(1), datedList("Monday, February 8, 2027", "039")));
  FromRun run = fromRun();
  EXPECT_EQ(run.loud.err,
            "quillbrn: warning: skipped in/NODELIST.999: it is dated Friday, December 18, 2996, "
            "more than 4 weeks after today, so quillbrn does not start from it\n");
  EXPECT_EQ(run.loud.out,
            started(0) + applied(1, "written") +
                "quillbrn: applied in/NODEDIFF.008: in/NODELIST.039 written, the list of Monday, "
                "February 8, 2027 (checksum " +
                statedSum(datedList("Monday, February 8, 2027", "039")) + " correct)\n" +
                records(1));

  // A day later the margin is passed: the difference file that makes such
  // a list fails like any other, and the chain stops before it.
  fs::remove("in/NODELIST.039");
  fs::remove("in/NODELIST.359");
  fs::remove("db/quillbrn.from");
  dir.write("in/NODEDIFF.008",
            diffBetween(weekList(1), datedList("Tuesday, February 9, 2027", "040")));
  Outcome late = quillbrn({"-q", "--from", "in", "-o", "db"});
  EXPECT_EQ(late.status, kExitBuilt);
  EXPECT_EQ(late.err,
            "quillbrn: warning: skipped in/NODELIST.999: it is dated Friday, December 18, 2996, "
            "more than 4 weeks after today, so quillbrn does not start from it\n"
            "quillbrn: warning: skipped in/NODEDIFF.008: the list it makes is dated Tuesday, "
            "February 9, 2027, more than 4 weeks after today; the database is built from "
            "in/NODELIST.359\n");
  EXPECT_EQ(recordsIn("db"), 4);

  // Only lists from the future: nothing to build from.
  ScratchDirectory other;
  fs::create_directories("in");
  other.write("in/NODELIST.999", future);
  Outcome none = quillbrn({"--from", "in"});
  EXPECT_EQ(none.status, kExitBuildFailed);
  EXPECT_EQ(none.err,
            "quillbrn: warning: skipped in/NODELIST.999: it is dated Friday, December 18, 2996, "
            "more than 4 weeks after today, so quillbrn does not start from it\n"
            "quillbrn: every node list in in is dated more than 4 weeks after today; nothing to "
            "build from\n");
}

// The record beside the database keeps the network: another network's
// list, newer or not, never replaces the callers' database.
TEST(InboundFilesTest, AnotherNetworksListNeverTakesTheDatabaseOver) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.352", weekList(0));
  fs::create_directories("db");
  ASSERT_EQ(quillbrn({"-q", "--from", "in", "-o", "db"}).status, kExitBuilt);
  const std::string other =
      checkedNodeList(";A Other Test Nodelist for Friday, January 8, 2027 -- Day number 008",
                      "Host,500,Other_Net,Paris,Di_Example,33-999-555-0500,9600,\r\n");
  dir.write("in/NODELIST.008", other);
  dir.write("in/NODEDIFF.359", weekDiff(1));
  FromRun run = fromRun();
  EXPECT_EQ(run.loud.err,
            "quillbrn: warning: skipped in/NODELIST.008: it is another list ('" + firstLine(other) +
                "') than the database's; db/quillbrn.from says it is built from the lists of "
                "';A Harrow Test Nodelist for '\n");
  EXPECT_EQ(run.loud.out, started(0) + applied(1, "written") + records(4));
  EXPECT_EQ(recordsIn("db"), 4);

  // With only the other network's list there is nothing to build from.
  fs::remove("in/NODELIST.352");
  fs::remove("in/NODELIST.359");
  Outcome none = quillbrn({"-q", "--from", "in", "-o", "db"});
  EXPECT_EQ(none.status, kExitBuildFailed);
  EXPECT_THAT(none.err,
              ::testing::EndsWith(
                  "quillbrn: no node list in in is one of ';A Harrow Test Nodelist for ', the "
                  "lists the database is built from; nothing to build from (remove "
                  "db/quillbrn.from to build from another list)\n"));
  EXPECT_EQ(recordsIn("db"), 4);

  // A first build has no record: the newest list decides, and the other
  // network's is named.
  ScratchDirectory first;
  fs::create_directories("in");
  first.write("in/NODELIST.352", weekList(0));
  first.write("in/NODELIST.008", other);
  Outcome run2 = quillbrn({"-q", "--from", "in"});
  EXPECT_EQ(run2.err, "quillbrn: warning: skipped in/NODELIST.352: it is another list ('" +
                          firstLine(weekList(0)) + "') than the newest, in/NODELIST.008\n");
}

// A difference file whose list is not newer than the one it continues
// would take the callers' database back in time.
TEST(InboundFilesTest, ADifferenceFileThatLeadsBackwardsIsRefused) {
  ScratchDirectory dir;
  fs::create_directories("in");
  dir.write("in/NODELIST.359", weekList(1));
  dir.write("in/NODEDIFF.352", diffBetween(weekList(1), datedList(kWeeks[0].date, "352")));
  dir.write("in/NODEDIFF.360",
            diffBetween(weekList(1),
                        checkedNodeList(";A Harrow Test Nodelist -- Day number 360", ";S\r\n")));
  // Another list of the very date it continues: not newer either.
  dir.write("in/NODEDIFF.Z59", diffBetween(weekList(1), datedList(kWeeks[1].date, "359")));
  FromRun run = fromRun();
  EXPECT_EQ(run.loud.err,
            "quillbrn: warning: skipped in/NODEDIFF.352: it leads backwards: the list it makes is "
            "dated Friday, December 18, 2026, not after in/NODELIST.359, the list of Friday, "
            "December 25, 2026; the database is built from in/NODELIST.359\n"
            "quillbrn: warning: skipped in/NODEDIFF.360: it leads backwards: the list it makes "
            "states no date, not after in/NODELIST.359, the list of Friday, December 25, 2026; the "
            "database is built from in/NODELIST.359\n"
            "quillbrn: warning: skipped in/NODEDIFF.Z59: it leads backwards: the list it makes is "
            "dated Friday, December 25, 2026, not after in/NODELIST.359, the list of Friday, "
            "December 25, 2026; the database is built from in/NODELIST.359\n");
  EXPECT_EQ(run.loud.out, started(1) + records(4));
  EXPECT_FALSE(fs::exists("in/NODELIST.352"));
}

// In an inbound directory the tosser's group shares, another user can
// write a record of lists naming the sysop's own list as one quillbrn
// wrote. quillbrn runs as root: on that record's word it would remove a
// file that user could not remove himself.
TEST(InboundFilesTest, ARecordOfListsOfAnotherUserRemovesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving the record to another user needs root";
  ScratchDirectory dir;
  fs::create_directories("in");
  ASSERT_EQ(::chmod("in", 01775), 0);
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODEDIFF.359", weekDiff(1));
  const std::string own = datedList("Tuesday, October 27, 2026", "300");
  dir.write("in/NODELIST.300", own);  // the sysop's
  struct stat st {};
  ASSERT_EQ(::stat("in/NODELIST.300", &st), 0);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(contentHash(own)));
  char modified[40];
  std::snprintf(modified, sizeof modified, "%lld.%09ld", static_cast<long long>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec);
  const std::string forged =
      "quillbrn wrote these lists here\n"
      "NODELIST.300 20261027 " +
      std::to_string(own.size()) + " " + hash + " " + std::to_string(st.st_dev) + " " +
      std::to_string(st.st_ino) + " " + modified + "\n";
  dir.write("in/quillbrn.lists", forged);
  ASSERT_EQ(::chmod("in/quillbrn.lists", 0644), 0);
  ASSERT_EQ(::chown("in/quillbrn.lists", 65534, 65534), 0);

  const std::string warning =
      "quillbrn: warning: in/quillbrn.lists is not quillbrn's own: it belongs to user 65534; "
      "quillbrn removes no list on its word and leaves it as it is (remove it, and the next run "
      "starts a record of its own)\n";
  fs::create_directories("db");
  for (bool quiet : {false, true}) {
    std::vector<std::string> args = {"--from", "in", "--keep", "1", "-o", "db"};
    if (quiet) args.insert(args.begin(), "-q");
    Outcome run = quillbrn(args);
    EXPECT_EQ(run.status, kExitBuilt) << quiet;
    EXPECT_EQ(run.err, warning) << quiet;
    EXPECT_EQ(dir.read("in/NODELIST.300"), own) << quiet;
    EXPECT_EQ(dir.read("in/quillbrn.lists"), forged) << quiet;
  }
  EXPECT_EQ(dir.read("in/NODELIST.359"), weekList(1));
}

// A list whose checksum fails is built from only when nothing better is
// there; cron hears of it even with -q.
TEST(InboundFilesTest, QuietStillTellsOfAChecksumFailureOfTheListBuiltFrom) {
  ScratchDirectory dir;
  fs::create_directories("in");
  std::string edited = weekList(0);
  edited.replace(edited.find("Town_0"), 6, "Town_9");
  dir.write("in/NODELIST.352", edited);
  const std::string warning =
      "quillbrn: warning: checksum mismatch: the first line of "
      "in/NODELIST.352 states " +
      statedSum(edited) + " but the list's checksum is " +
      checksumText(checkNodeList(edited).computed) + "; the list may have been edited or damaged\n";
  Outcome run = quillbrn({"-q", "--from", "in"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err, warning);
  run = quillbrn({"-q", "in/NODELIST.352"});
  EXPECT_EQ(run.status, kExitBuilt);
  EXPECT_EQ(run.err, warning);
}

// The install lock comes first: a run that finds another at work says so
// and nothing else.
TEST(InboundFilesTest, AHeldInstallLockIsAllARunSays) {
  ScratchDirectory dir;
  fs::create_directories("in");
  fs::create_directories("root");
  dir.write("in/NODELIST.352", weekList(0));
  dir.write("in/NODEDIFF.001", weekDiff(2));  // a missed week: a warning
  int held = ::open("root/.quillbrn.lock", O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Outcome run = quillbrn({"--from", "in", "--install", "root"});
  EXPECT_EQ(run.status, kExitBuildFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quillbrn: another quillbrn is installing into root; nothing written\n");
  ::close(held);
}

}  // namespace
}  // namespace hrmd::quillbrn
