/*
 * Runs the database's opens and reads against real files in a scratch directory, with things that
 * are not plain files put in their place and with failures injected into chosen calls. Opens that
 * could block go through returnsWithoutWaiting, with failureOf inside it turning the outcome into
 * a number, 0 for success. The count of open descriptors then shows whether a refused file was let
 * go. The last test interrupts reads and expects the same results as without the interruption.
 */
#include "nodedb/database_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/failure_numbers.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/node_record.h"
#include "search/test_database.h"
#include "support/bounded_open.h"
#include "support/failing_files.h"
#include "support/failure_of.h"
#include "support/key_search.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"
#include "support/telnet_entry.h"

namespace hrmd::testing {
namespace {

// What openDatabaseFile takes: a plain file, and nothing else.
TEST(OpenDatabaseFile, TakesOnlyAPlainFile) {
  const struct {
    const char* name;
    std::function<void(const ScratchDirectory&)> make;
    int16_t failure;  // 0: taken
  } cases[] = {
      {"a plain file", [](const ScratchDirectory& d) { d.write("HMBBS.ALF", "A   1\r\n"); }, 0},
      {"missing", [](const ScratchDirectory&) {}, kFileNotFound},
      {"a directory",
       [](const ScratchDirectory& d) { std::filesystem::create_directory(d.path() / "HMBBS.ALF"); },
       kPathFileAccess},
      {"a FIFO", [](const ScratchDirectory& d) { ::mkfifo(d.file("HMBBS.ALF").c_str(), 0600); },
       kPathFileAccess},
      {"a device",
       [](const ScratchDirectory& d) {
         // A link to a device needs no privileges to make, where a device node would. The open
         // follows it and judges what it leads to.
         std::filesystem::create_symlink("/dev/null", d.path() / "HMBBS.ALF");
       },
       kPathFileAccess},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    c.make(dir);
    FailingFiles files;
    // Stays -1 when the open fails, which is how the end of the loop knows there is nothing to
    // close.
    int fd = -1;
    // No case expects -1, so a value left unset cannot pass for a result.
    int16_t failure = -1;
    const bool returned = returnsWithoutWaiting(dir.file("HMBBS.ALF"), [&] {
      failure = failureOf([&] { fd = openDatabaseFile(files, "HMBBS.ALF"); });
    });
    ASSERT_TRUE(returned) << c.name << ": the open waited for a writer";
    EXPECT_EQ(failure, c.failure) << c.name;
    // A file refused is closed again.
    EXPECT_EQ(files.openCount(), c.failure == 0 ? 1u : 0u) << c.name;
    if (fd >= 0) files.close(fd);
  }
}

// The open itself succeeds here and the look at the file's kind fails, so a descriptor already
// exists and must be closed on the way out. The failure follows the errno, EIO, and is not the one
// a wrong kind of file gives.
TEST(OpenDatabaseFile, AFileThatCannotBeLookedAtIsClosedAndFails) {
  ScratchDirectory dir;
  dir.write("HMBBS.ALF", "A   1\r\n");
  FailingFiles files;
  files.failStat("HMBBS.ALF", EIO);
  EXPECT_EQ(failureOf([&] { openDatabaseFile(files, "HMBBS.ALF"); }), kCommPortIo);
  EXPECT_EQ(files.openCount(), 0u);
}

// A FIFO in place of any file of the database: the door's open comes back
// at once (a blocking open would wait for a writer for ever, past the
// caller's hang-up) and the file counts as one that cannot be read.
TEST(DatabaseFifo, EveryKindOfFileIsRefusedWithoutWaiting) {
  // One blank record of the right length is enough for the data file to open, so that the cases
  // about other files get as far as the file they are about.
  const std::string kOneRecord(static_cast<size_t>(kClassicLayout.recordLength), ' ');
  const struct {
    const char* name;
    const char* fifo;
    std::function<void(NodeDatabase&, RecordingLog&)> read;
    int16_t failure;
    std::vector<std::string> logged;
  } cases[] = {
      {"the data file",
       "HRMD.DAT",
       [](NodeDatabase& db, RecordingLog& log) { db.openNodeDatabase(kClassicLayout, log); },
       kPathFileAccess,
       {}},
      {"the data file, held as the door enters the directory",
       "HRMD.DAT",
       [](NodeDatabase& db, RecordingLog& log) {
         // The two calls are judged together: whichever of them meets the FIFO, the sequence has
         // to end in the same failure as the open alone.
         db.holdDataFile(kClassicLayout);
         db.openNodeDatabase(kClassicLayout, log);
       },
       kPathFileAccess,
       {}},
      {"the telnet file",
       "HRMDTEL.DAT",
       [](NodeDatabase& db, RecordingLog& log) {
         // Trouble with the telnet file does not fail the database: it opens without telnet lines
         // and says so once in the log, hence the failure 0 for this case.
         db.openNodeDatabase(kClassicLayout, log);
         EXPECT_TRUE(db.isOpen());
         EXPECT_FALSE(db.telnet().isOpen());
       },
       0,
       {"telnet: HRMDTEL.DAT is not a plain file; no telnet lines this call"}},
      {"a group file",
       "HMCITY.ALF",
       [](NodeDatabase& db, RecordingLog&) {
         // The text need not match anything, as the failure comes at the open, before a group is
         // read.
         findKeyRange(db.files(), kClassicLayout, SortKey::kCity, "D", 1);
       },
       kPathFileAccess,
       {}},
      {"a position file, for a run",
       "CITY.NDX",
       [](NodeDatabase& db, RecordingLog&) {
         // Sized so that the run 1 to 1 fits. A run outside the buffer would be refused for its
         // positions, and the FIFO would not be what failed.
         IndexBuffer buffer(kClassicLayout, 1);
         loadIndexRange(db.files(), kClassicLayout, SortKey::kCity, {true, 1, 1}, buffer);
       },
       kPathFileAccess,
       {}},
      {"a position file, whole",
       "CITY.NDX",
       [](NodeDatabase& db, RecordingLog&) {
         WholeIndex whole;
         loadWholeIndex(db.files(), kClassicLayout, SortKey::kCity, 1, whole);
       },
       kPathFileAccess,
       {}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    // The first two cases put the FIFO under the data file's own name, and mkfifo fails if the
    // name is taken, so no record is written for them.
    if (std::string(c.fifo) != "HRMD.DAT") dir.write("HRMD.DAT", kOneRecord);
    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0600), 0) << c.name;
    TestDatabase db;
    RecordingLog log;
    int16_t failure = -1;
    const bool returned = returnsWithoutWaiting(
        dir.file(c.fifo), [&] { failure = failureOf([&] { c.read(db, log); }); });
    ASSERT_TRUE(returned) << c.name << ": the open waited for a writer";
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_EQ(log.lines, c.logged) << c.name;
    // Closed before counting, so that what remains open would be a descriptor lost by the refused
    // open and not one the database still holds.
    db.close();
    EXPECT_EQ(db.disk.openCount(), 0u) << c.name;
  }
}

// A read a signal interrupts before any byte came (EINTR) is read again:
// the record, the search through its position file and the telnet line are
// what they are without the signal.
TEST(ReadFileAt, AReadASignalInterruptsIsReadAgain) {
  ScratchDirectory dir;
  writeTestDatabase(kFiveBoards);
  std::string entries;
  // Entry n belongs to record n, so record 2 has to answer bbs2.example.net below.
  for (size_t n = 0; n < kFiveBoards.size(); ++n) {
    entries += telnetEntry("bbs" + std::to_string(n + 1) + ".example.net", "23");
  }
  dir.write("HRMDTEL.DAT", entries);
  TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  ASSERT_TRUE(db.telnet().isOpen());
  db.disk.failNextRead("HRMD.DAT", EINTR);
  NodeRecord record;
  EXPECT_EQ(failureOf([&] { record = db.readNodeRecord(4); }), 0);
  EXPECT_EQ(record.field[5], fitted("Denver", 5));
  // Both are set before one search, which therefore meets two interruptions: one while it loads
  // positions and one while it reads records.
  db.disk.failNextRead("CITY.NDX", EINTR);
  db.disk.failNextRead("HRMD.DAT", EINTR);
  IndexBuffer buffer;
  std::vector<int> found;
  EXPECT_EQ(failureOf([&] { found = doorSearch(db, SortKey::kCity, "dal", buffer); }), 0);
  // The typed "dal" matches the city whatever its case. Record 4, Denver, shares the first letter
  // but not the text, so it stays out.
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
  db.disk.failNextRead("HRMDTEL.DAT", EINTR);
  EXPECT_EQ(db.telnet().addressOf(2), "bbs2.example.net");
  // All four interruptions were really met. Without this count the test would also pass if the
  // reads had never been disturbed.
  EXPECT_EQ(db.disk.failedOnce(), 4);
  EXPECT_TRUE(db.telnet().isOpen());
}

}  // namespace
}  // namespace hrmd::testing
