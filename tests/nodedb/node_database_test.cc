#include "nodedb/node_database.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/operation_failed.h"
#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "support/failing_files.h"
#include "support/failure_of.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::failureOf;
using testing::ScratchDirectory;

// A record whose every byte tells where it is: record r, field f is filled
// with the letter 'a' + f - 1 after a leading digit of r % 10.
std::string sampleRecord(int r) {
  std::string record;
  for (int f = 1; f <= kClassicLayout.fieldCount; ++f) {
    std::string field(static_cast<size_t>(kClassicLayout.fieldWidths[f]),
                      static_cast<char>('a' + f - 1));
    field[0] = static_cast<char>('0' + r % 10);
    record += field;
  }
  return record;
}

TEST(SortKeyTest, KeysNameTheirFilesAndFields) {
  struct Row {
    SortKey key;
    const char* group;
    const char* position;
    int field;
    int keyPart;
  };
  const Row rows[] = {
      {SortKey::kNet, "HMNET.ALF", "NET.NDX", 1, 3},
      {SortKey::kNode, "HMNODE.ALF", "NODE.NDX", 2, 3},
      {SortKey::kPhone, "HMPHONE.ALF", "PHONE.NDX", 3, 1},
      {SortKey::kBaud, "HMBAUD.ALF", "BAUD.NDX", 4, 1},
      {SortKey::kCity, "HMCITY.ALF", "CITY.NDX", 5, 1},
      {SortKey::kBbs, "HMBBS.ALF", "BBS.NDX", 6, 1},
      {SortKey::kSysop, "HMSYSOP.ALF", "SYSOP.NDX", 8, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(kClassicLayout.groupFileName(row.key), row.group);
    EXPECT_EQ(kClassicLayout.positionFileName(row.key), row.position);
    EXPECT_EQ(sortKeyInfo(row.key).fieldSearched, row.field);
    EXPECT_EQ(sortKeyInfo(row.key).keyPartLength, row.keyPart);
    EXPECT_EQ(sortKeyInfo(row.key).displayName, kKeyNames[keyNumber(row.key)]);
  }
  int total = 0;
  for (int f = 1; f <= kClassicLayout.fieldCount; ++f) {
    EXPECT_EQ(kClassicLayout.fieldOffsets[f], total);
    total += kClassicLayout.fieldWidths[f];
  }
  EXPECT_EQ(total, kClassicLayout.recordLength);
}

TEST(NodeDatabaseTest, RecordCountIsTheNearestWholeNumberOfRecords) {
  const struct {
    size_t bytes;
    int count;
  } rows[] = {{0, 0}, {47, 0}, {48, 1}, {95, 1}, {190, 2}, {237, 2}, {238, 3}};
  ScratchDirectory dir;
  for (const auto& row : rows) {
    dir.write("HRMD.DAT", std::string(row.bytes, 'x'));
    testing::TestDatabase db;
    EXPECT_EQ(db.recordCount(), 0);
    db.openNodeDatabase(kClassicLayout);
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.recordCount(), row.count) << row.bytes << " bytes";
  }
}

TEST(NodeDatabaseTest, ReadsFieldsAtTheirOffsetsWithTheirFill) {
  ScratchDirectory dir;
  std::string first =
      "009000"
      "1-999-555-018"
      " 96"
      "Dallas       "
      "Lone Star Relay     "
      "Ann Example         "
      "Example             ";
  ASSERT_EQ(first.size(), 95u);
  dir.write("HRMD.DAT", first + sampleRecord(2) + sampleRecord(3));
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  NodeRecord r1 = db.readNodeRecord(1);
  EXPECT_EQ(r1.field[1], "009");
  EXPECT_EQ(r1.field[2], "000");
  EXPECT_EQ(r1.field[3], "1-999-555-018");
  EXPECT_EQ(r1.field[4], " 96");
  EXPECT_EQ(r1.field[5], "Dallas       ");
  EXPECT_EQ(r1.field[8], "Example             ");
  // Reads go back and forth in any order.
  EXPECT_EQ(db.readNodeRecord(3).field[6], sampleRecord(3).substr(35, 20));
  EXPECT_EQ(db.readNodeRecord(2).field[7], sampleRecord(2).substr(55, 20));
  EXPECT_EQ(db.readNodeRecord(1).field[6], "Lone Star Relay     ");
}

TEST(NodeDatabaseTest, FailuresCarryTheirNumbers) {
  ScratchDirectory dir;
  testing::TestDatabase db;
  EXPECT_EQ(failureOf([&] { db.openNodeDatabase(kClassicLayout); }), kFileNotFound);
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(failureOf([&] { db.readNodeRecord(1); }), kBadFileMode);

  // Two whole records and a 48-byte fragment that counts as a third.
  dir.write("HRMD.DAT", sampleRecord(1) + sampleRecord(2) + std::string(48, 'f'));
  db.openNodeDatabase(kClassicLayout);
  ASSERT_EQ(db.recordCount(), 3);
  const struct {
    int n;
    int16_t error;
  } rows[] = {{0, kBadRecordNumber},       {-1, kBadRecordNumber}, {4, kBadRecordNumber},
              {1 << 30, kBadRecordNumber}, {3, kInputPastEnd},     {2, 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(failureOf([&] { db.readNodeRecord(row.n); }), row.error) << "record " << row.n;
  }
  // A failed read leaves the file usable.
  EXPECT_EQ(db.readNodeRecord(1).field[1], sampleRecord(1).substr(0, 3));
}

TEST(NodeDatabaseTest, ReadsAStretchOfRecordsAndSaysHowManyWholeOnesCame) {
  ScratchDirectory dir;
  testing::TestDatabase db;
  char out[4 * kClassicLayout.recordLength];
  EXPECT_EQ(failureOf([&] { db.readRecords(1, 1, out); }), kBadFileMode);
  // Three whole records and a fragment counted as a fourth.
  const std::string whole = sampleRecord(1) + sampleRecord(2) + sampleRecord(3);
  dir.write("HRMD.DAT", whole + std::string(48, 'f'));
  db.openNodeDatabase(kClassicLayout);
  ASSERT_EQ(db.recordCount(), 4);
  const struct {
    int first;
    int count;
    int got;  // -1: fails with 63
  } rows[] = {{1, 3, 3},  {2, 3, 2},  {4, 1, 0},   {1, 0, 0}, {1, 4, 3},
              {0, 1, -1}, {4, 2, -1}, {1, -1, -1}, {5, 1, -1}};
  for (const auto& row : rows) {
    int got = -1;
    const int16_t failure = failureOf([&] { got = db.readRecords(row.first, row.count, out); });
    EXPECT_EQ(failure, row.got < 0 ? kBadRecordNumber : 0) << row.first << "+" << row.count;
    if (row.got < 0) continue;
    EXPECT_EQ(got, row.got) << row.first << "+" << row.count;
    EXPECT_EQ(std::string(out, static_cast<size_t>(got) * kClassicLayout.recordLength),
              whole.substr(static_cast<size_t>(row.first - 1) * kClassicLayout.recordLength,
                           static_cast<size_t>(got) * kClassicLayout.recordLength));
  }
}

TEST(NodeDatabaseTest, RefusesMoreRecordsThanAPositionEntryCanNumber) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", "");
  std::filesystem::resize_file("HRMD.DAT", kClassicLayout.recordCapacity * 95);
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), kClassicLayout.recordCapacity);
  std::filesystem::resize_file("HRMD.DAT", kClassicLayout.recordCapacity * 95 + 48);
  EXPECT_EQ(failureOf([&] { db.openNodeDatabase(kClassicLayout); }), kBadRecordNumber);
  // The refused open left the database as it was.
  EXPECT_TRUE(db.isOpen());
  EXPECT_EQ(db.recordCount(), kClassicLayout.recordCapacity);
}

TEST(NodeDatabaseTest, AFailedReopenKeepsTheOpenFile) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", sampleRecord(1));
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  std::filesystem::remove("HRMD.DAT");
  EXPECT_EQ(failureOf([&] { db.openNodeDatabase(kClassicLayout); }), kFileNotFound);
  EXPECT_EQ(db.recordCount(), 1);
  EXPECT_EQ(db.readNodeRecord(1).field[2], sampleRecord(1).substr(3, 3));
  db.close();
  db.close();
  EXPECT_FALSE(db.isOpen());
  EXPECT_EQ(db.recordCount(), 0);
}

// The open data file carries a shared lock for the builder's --install to
// see (it removes no build whose data file it cannot lock exclusively),
// released when the file is closed; the door reads on when the lock cannot
// be had.
TEST(NodeDatabaseTest, HoldsASharedLockOnTheOpenDataFile) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", sampleRecord(1));
  const int other = ::open("HRMD.DAT", O_RDONLY);
  ASSERT_GE(other, 0);
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);  // another door
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  db.close();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  // Held exclusively (a builder removing the build): the door still opens.
  testing::TestDatabase locked;
  locked.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(locked.readNodeRecord(1).field[2], sampleRecord(1).substr(3, 3));
  ::close(other);
}

// Held from the moment the door enters the directory: the lock is there
// before the open, and the open reads the held file, whatever a rebuild
// has renamed over its name since.
TEST(NodeDatabaseTest, TheHeldDataFileIsLockedAndIsTheOneOpened) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", sampleRecord(1) + sampleRecord(2));
  testing::TestDatabase db;
  db.holdDataFile(kClassicLayout);
  EXPECT_FALSE(db.isOpen());
  const int other = ::open("HRMD.DAT", O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);

  dir.write("HRMD.new", sampleRecord(3));
  std::filesystem::rename("HRMD.new", "HRMD.DAT");
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 2);
  EXPECT_EQ(db.readNodeRecord(2).field[2], sampleRecord(2).substr(3, 3));
  EXPECT_EQ(db.disk.openCount(), 1u);  // the held file became the open one
  db.close();
  EXPECT_EQ(db.disk.openCount(), 0u);
}

TEST(NodeDatabaseTest, ADataFileThatCannotBeHeldIsOpenedByNameAsEver) {
  ScratchDirectory dir;
  testing::TestDatabase db;
  db.holdDataFile(kClassicLayout);  // nothing there yet
  EXPECT_EQ(db.disk.openCount(), 0u);
  dir.write("HRMD.DAT", sampleRecord(1));
  db.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(db.recordCount(), 1);

  // A held file that fails as it is measured stays held, for the retry.
  testing::TestDatabase measured;
  measured.holdDataFile(kClassicLayout);
  measured.disk.failStat("HRMD.DAT", EIO);
  EXPECT_EQ(failureOf([&] { measured.openNodeDatabase(kClassicLayout); }), kCommPortIo);
  EXPECT_EQ(measured.disk.openCount(), 1u);
  measured.disk.passAll();
  measured.openNodeDatabase(kClassicLayout);
  EXPECT_EQ(measured.recordCount(), 1);
  EXPECT_EQ(measured.disk.openCount(), 1u);
}

// Index files of another build beside the data file: one line in the log
// names the first that does not match, how many more, and the cure; the
// open itself goes on as ever.
TEST(NodeDatabaseTest, PositionFilesOfAnotherBuildAreNotedAtTheOpen) {
  const char* const kCure = ": the database is mixed; rebuild it with quillbrn --install";
  const std::vector<std::string> kNames = {"NET.NDX",  "NODE.NDX", "PHONE.NDX", "BAUD.NDX",
                                           "CITY.NDX", "BBS.NDX",  "SYSOP.NDX"};
  const struct {
    const char* name;
    std::function<void(const ScratchDirectory&)> change;  // from seven that match
    std::string logged;                                   // empty: nothing
  } cases[] = {
      {"all match", [](const ScratchDirectory&) {}, ""},
      {"one of a bigger build",
       [](const ScratchDirectory& d) { d.write("CITY.NDX", std::string(5 * 4, '1')); },
       std::string("CITY.NDX holds 5 positions but HRMD.DAT 3 records") + kCure},
      {"two, the first named",
       [](const ScratchDirectory& d) {
         d.write("SYSOP.NDX", std::string(2 * 4, '1'));
         d.write("NODE.NDX", std::string(8275 * 4, '1'));
       },
       std::string("NODE.NDX holds 8275 positions but HRMD.DAT 3 records (1 more position file "
                   "disagrees too)") +
           kCure},
      {"all of another build",
       [&](const ScratchDirectory& d) {
         for (const std::string& name : kNames) d.write(name, std::string(4 * 4, '1'));
       },
       std::string("NET.NDX holds 4 positions but HRMD.DAT 3 records (6 more position files "
                   "disagree too)") +
           kCure},
      {"not whole positions",
       [](const ScratchDirectory& d) { d.write("BAUD.NDX", std::string(13, '1')); },
       std::string("BAUD.NDX has 13 bytes, not whole positions, but HRMD.DAT 3 records") + kCure},
      // Left to the lookup that needs it, which reports it.
      {"one missing", [](const ScratchDirectory&) { std::filesystem::remove("PHONE.NDX"); }, ""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("HRMD.DAT", sampleRecord(1) + sampleRecord(2) + sampleRecord(3));
    for (const std::string& name : kNames) dir.write(name, "   1   2   3");
    c.change(dir);
    testing::RecordingLog log;
    testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout, log);
    EXPECT_TRUE(db.isOpen()) << c.name;
    EXPECT_EQ(db.recordCount(), 3) << c.name;
    EXPECT_EQ(log.lines,
              c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
        << c.name;
    EXPECT_EQ(db.disk.openCount(), 1u) << c.name;  // the data file alone stays open
  }
}

}  // namespace
}  // namespace hrmd
