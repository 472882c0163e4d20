/*
 * Writes small extension files of 12-byte entries and checks what ExtensionFile makes of them
 * through open, entryOf and close. The entries' number has to agree with the record count given to
 * open, or the file is not used. Troubles come at three points: at the open, inside a single
 * entry, and in a read after a good open. In each the caller gets empty fields, never a failure,
 * and the log gets at most one line. The last test goes through the whole database, which opens
 * and closes the extension along with its data file.
 */
#include "nodedb/extension_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "support/failing_files.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::FailingFiles;
using testing::RecordingLog;
using testing::ScratchDirectory;

// An entry as quillbrn writes one: the status, then the rate right-aligned.
std::string entry(const std::string& status, const std::string& baud) {
  // Four characters of status and eight of rate make 12 bytes: "Hold" and "115200" give "Hold
  // 115200". Neither may be longer than its part, as the unsigned subtraction would wrap round and
  // ask for an enormous string.
  return status + std::string(4 - status.size(), ' ') + std::string(8 - baud.size(), ' ') + baud;
}

// Entry n starts at byte 12 * (n - 1), so these four take 48 bytes and the entry of record 2
// starts at byte 12.
const std::string kEntries =
    entry("", "") + entry("Down", "") + entry("Hold", "115200") + entry("", "1234");

TEST(ExtensionFileTest, GivesEachRecordWhatTheListSaysOfItsBoard) {
  ScratchDirectory dir;
  dir.write("HRMDWEXT.DAT", kEntries);
  RecordingLog log;
  FailingFiles disk;
  ExtensionFile extension(disk);
  extension.open(kWideLayout, 4, log);
  ASSERT_TRUE(extension.isOpen());
  // Records 0 and 5 lie just outside the four entries. They give empty fields like a blank entry,
  // and the log stays empty.
  const struct {
    int n;
    const char* status;
    const char* baud;
  } rows[] = {{1, "", ""},     {2, "Down", ""}, {3, "Hold", "115200"},
              {4, "", "1234"}, {0, "", ""},     {5, "", ""}};
  for (const auto& row : rows) {
    const BoardExtension got = extension.entryOf(row.n);
    EXPECT_EQ(got.status, row.status) << row.n;
    EXPECT_EQ(got.baud, row.baud) << row.n;
  }
  EXPECT_TRUE(log.lines.empty());
  extension.close();
  // The same record gave "Down" while the file was open; once closed, asking is still allowed and
  // gives nothing.
  EXPECT_EQ(extension.entryOf(2).status, "");
}

// A classic database has no room for it, and a wide one built before it
// has none: either is read as it stands, without a word. Any other trouble
// at the open is one line in the log, and the screens as their records
// make them.
TEST(ExtensionFileTest, AFileThatCannotBeUsedGivesNothingAndOneLineWhy) {
  // A null fault leaves the disk working. In the short case substr(12) drops one entry, leaving 36
  // bytes where 4 * 12 = 48 are needed.
  const struct {
    const char* name;
    const Layout& layout;
    std::function<void(const ScratchDirectory&)> make;
    std::function<void(FailingFiles&)> fault;
    std::string logged;  // empty: nothing
  } rows[] = {
      {"a classic database", kClassicLayout,
       [](const ScratchDirectory& d) { d.write("HRMDWEXT.DAT", kEntries); }, nullptr, ""},
      {"a wide database built before it", kWideLayout, [](const ScratchDirectory&) {}, nullptr, ""},
      {"an entry short", kWideLayout,
       [](const ScratchDirectory& d) { d.write("HRMDWEXT.DAT", kEntries.substr(12)); }, nullptr,
       "extension: HRMDWEXT.DAT has 36 bytes where the 4 records of HRMDWIDE.DAT need 48; record "
       "screens show no board status or whole baud rate this call"},
      {"a directory", kWideLayout,
       [](const ScratchDirectory&) { std::filesystem::create_directory("HRMDWEXT.DAT"); }, nullptr,
       "extension: HRMDWEXT.DAT is not a plain file; record screens show no board status or "
       "whole baud rate this call"},
      {"an open refused", kWideLayout,
       [](const ScratchDirectory& d) { d.write("HRMDWEXT.DAT", kEntries); },
       [](FailingFiles& disk) { disk.failOpen("HRMDWEXT.DAT", EACCES); },
       "extension: cannot open HRMDWEXT.DAT (Permission denied); record screens show no board "
       "status or whole baud rate this call"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Made before row.make runs, because the directory case creates its entry by bare name and
    // relies on the scratch directory being the current one.
    ScratchDirectory dir;
    row.make(dir);
    RecordingLog log;
    FailingFiles disk;
    if (row.fault) row.fault(disk);
    ExtensionFile extension(disk);
    extension.open(row.layout, 4, log);
    EXPECT_FALSE(extension.isOpen());
    // A file that was opened and then turned down must not keep its descriptor.
    EXPECT_EQ(disk.openCount(), 0u);
    EXPECT_EQ(extension.entryOf(2).status, "");
    // No line expected means an empty list, which is not the same as a list holding one empty
    // string.
    EXPECT_EQ(log.lines, row.logged.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{row.logged});
  }
}

// The file comes from outside the door and its text reaches the caller:
// only what quillbrn writes there is shown, the rest taken for damage.
TEST(ExtensionFileTest, ADamagedEntryGivesNothingAndIsNotedOnce) {
  // What makes an entry damaged: a status in the wrong case or not a known word, control bytes, a
  // gap or a letter O among the digits, a rate not right-aligned, and zero bytes in place of
  // spaces.
  const std::vector<std::string> entries = {
      entry("Down", ""),    entry("down", ""),     entry("Dead", ""),
      entry("\x1b[2J", ""), entry("", "11 5200"),  entry("", "1152OO"),
      "Hold115200  ",       entry("Hold", "9600"), std::string(12, '\0'),
  };
  // Entry n is at n - 1 here, so entries 1 and 8 are the good ones.
  const bool damaged[] = {false, true, true, true, true, true, true, false, true};
  ScratchDirectory dir;
  std::string bytes;
  for (const std::string& e : entries) bytes += e;
  dir.write("HRMDWEXT.DAT", bytes);
  RecordingLog log;
  FailingFiles disk;
  ExtensionFile extension(disk);
  const int count = static_cast<int>(entries.size());
  extension.open(kWideLayout, count, log);
  ASSERT_TRUE(extension.isOpen());
  for (int n = 1; n <= count; ++n) {
    const BoardExtension got = extension.entryOf(n);
    // One bad half spoils both: "Hold115200  " has a good status, yet neither field is given. The
    // good entries each have a status, so they cannot be mistaken for damaged ones.
    EXPECT_EQ(got.status.empty() && got.baud.empty(), damaged[n - 1]) << n;
  }
  // Entry 8 follows six damaged ones and still reads, so damage does not end the file's use as a
  // failed read does.
  EXPECT_EQ(extension.entryOf(8).baud, "9600");
  // Seven entries are damaged and one line is logged, naming the first of them.
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "extension: entry 2 of HRMDWEXT.DAT is damaged, so its board's screen "
                           "shows what its record holds (later damaged entries are not noted)"});
}

TEST(ExtensionFileTest, AFileThatFailsOnceOpenEndsItForTheCall) {
  // The trouble is applied after a good open. Cut to 24 bytes, the file keeps entries 1 and 2, and
  // entry 3 would start exactly at its end.
  const struct {
    const char* name;
    std::function<void(FailingFiles&)> trouble;
    std::string logged;
  } rows[] = {
      {"cut short under the door",
       [](FailingFiles&) { std::filesystem::resize_file("HRMDWEXT.DAT", 24); },
       "extension: HRMDWEXT.DAT ends before entry 3 (cut short since the door opened it); record "
       "screens show no board status or whole baud rate from here on"},
      {"a read failing", [](FailingFiles& disk) { disk.failReads("HRMDWEXT.DAT", EIO); },
       "extension: cannot read HRMDWEXT.DAT (Input/output error); record screens show no board "
       "status or whole baud rate from here on"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDirectory dir;
    dir.write("HRMDWEXT.DAT", kEntries);
    RecordingLog log;
    FailingFiles disk;
    ExtensionFile extension(disk);
    extension.open(kWideLayout, 4, log);
    ASSERT_TRUE(extension.isOpen());
    row.trouble(disk);
    EXPECT_EQ(extension.entryOf(3).status, "");
    // The failed read closes the file at once, so later records find it closed and add no more
    // lines.
    EXPECT_FALSE(extension.isOpen());
    EXPECT_EQ(disk.openCount(), 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>{row.logged});
  }
}

// Opened with the data file, checked against its count, and kept for the
// call: a rebuild's new file never gives the caller's records another
// build's statuses.
TEST(ExtensionFileTest, OpensWithTheWideDataFileAndKeepsTheBuildItOpened) {
  ScratchDirectory dir;
  // Only the length matters here: four records' worth of bytes makes the count that the 48 bytes
  // of the extension must match.
  dir.write("HRMDWIDE.DAT", std::string(4 * kWideLayout.recordLength, 'x'));
  dir.write("HRMDWEXT.DAT", kEntries);
  RecordingLog log;
  testing::TestDatabase database;
  database.openNodeDatabase(kWideLayout, log);
  ASSERT_TRUE(database.extension().isOpen());
  // Entry 2 is blank in the new build and "Down" in the old one, so the answer tells which file is
  // being read. The rename swaps the name only; a descriptor opened earlier still leads to the old
  // file.
  dir.write("HRMDWEXT.new", entry("Hold", "") + entry("Hold", "") + entry("", "") + entry("", ""));
  std::filesystem::rename("HRMDWEXT.new", "HRMDWEXT.DAT");
  EXPECT_EQ(database.extension().entryOf(2).status, "Down");
  database.close();
  EXPECT_FALSE(database.extension().isOpen());
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace hrmd
