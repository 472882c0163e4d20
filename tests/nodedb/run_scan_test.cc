#include "nodedb/run_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"
#include "support/failing_files.h"
#include "support/failure_of.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::ScratchDirectory;

constexpr int kBlock = kScanBlockRecords;
// Three blocks, the last of them short.
constexpr int kRecords = 2 * kBlock + 10;
constexpr long kWholeFile = -1;

// Every record is in Dallas at 999-555-0100, but record 2 is in Eden (past
// the text "DAL" for the early stop) at X99-555-0100, and record 3 in
// Austin at 888-555-0100.
std::string record(int r) {
  std::string bytes(kClassicLayout.recordLength, ' ');
  const std::string city = r == 2 ? "Eden" : r == 3 ? "Austin" : r % 2 ? "Dallas" : "DALLAS";
  const std::string phone = r == 2 ? "X99-555-0100" : r == 3 ? "888-555-0100" : "999-555-0100";
  bytes.replace(kClassicLayout.fieldOffsets[3], phone.size(), phone);
  bytes.replace(kClassicLayout.fieldOffsets[5], city.size(), city);
  return bytes;
}

std::string dataFile(int records) {
  std::string bytes;
  for (int r = 1; r <= records; ++r) bytes += record(r);
  return bytes;
}

// The run of positions 1 to run.size(), holding `run`'s record numbers.
KeyRange runOf(const std::vector<int>& run, IndexBuffer& buffer) {
  for (size_t p = 0; p < run.size(); ++p) buffer[static_cast<int>(p) + 1] = run[p];
  return {true, 1, static_cast<int>(run.size())};
}

struct Scan {
  std::vector<int> matches;
  int16_t failure = 0;
};

Scan scan(NodeDatabase& db, SortKey key, const std::string& text, const std::vector<int>& run) {
  IndexBuffer buffer(db.layout(), db.recordCount());
  const KeyRange range = runOf(run, buffer);
  Scan result;
  result.failure =
      testing::failureOf([&] { scanRun(db, key, text, range, buffer, result.matches); });
  return result;
}

// What reading each record with readNodeRecord as the walk reaches it
// gives: the scan's contract.
Scan recordByRecord(NodeDatabase& db, SortKey key, const std::string& text,
                    const std::vector<int>& run) {
  const SortKeyInfo& info = sortKeyInfo(key);
  Scan result;
  result.failure = testing::failureOf([&] {
    for (int n : run) {
      const std::string field = db.readNodeRecord(n).field[info.fieldSearched];
      const std::string folded = info.fieldFolded ? foldUpper(field) : field;
      if (info.earlyStop && !text.empty() &&
          static_cast<unsigned char>(folded[0]) > static_cast<unsigned char>(text[0])) {
        break;
      }
      if (folded.compare(0, text.size(), text) == 0) result.matches.push_back(n);
    }
  });
  return result;
}

struct ScanCase {
  const char* name;
  SortKey key;
  std::string text;
  std::vector<int> run;
  long fileBytes;  // the data file's length once the door has opened it
  std::vector<int> matches;
  int16_t failure;
};

const ScanCase kCases[] = {
    {"WithinOneBlock", SortKey::kCity, "DAL", {5, 1, 4}, kWholeFile, {5, 1, 4}, 0},
    {"OverTheBlockEdges",
     SortKey::kCity,
     "DAL",
     {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1, kRecords},
     kWholeFile,
     {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1, kRecords},
     0},
    {"AcrossTheBlocksInTheRunsOrder",
     SortKey::kCity,
     "DAL",
     {kRecords, 1, kBlock + 1, kBlock, 1},
     kWholeFile,
     {kRecords, 1, kBlock + 1, kBlock, 1},
     0},
    {"SkipsWhatDiffers", SortKey::kCity, "DAL", {1, 3, 4}, kWholeFile, {1, 4}, 0},
    {"LongerThanTheField", SortKey::kCity, "DALLAS       X", {1, 4}, kWholeFile, {}, 0},
    {"EndsAtTheEarlyStop", SortKey::kCity, "DAL", {1, 2, 4}, kWholeFile, {1}, 0},
    {"PhoneHasNoEarlyStop", SortKey::kPhone, "999", {1, 2, 4}, kWholeFile, {1, 4}, 0},
    {"EmptyRun", SortKey::kCity, "DAL", {}, kWholeFile, {}, 0},
    {"CutAtABlockEdge",
     SortKey::kCity,
     "DAL",
     {1, kBlock, kBlock + 1, 4},
     kBlock* kClassicLayout.recordLength,
     {1, kBlock},
     kInputPastEnd},
    {"CutInsideARecord",
     SortKey::kCity,
     "DAL",
     {kBlock, kBlock + 1},
     kBlock* kClassicLayout.recordLength + 50,
     {kBlock},
     kInputPastEnd},
    {"CutToNothing", SortKey::kCity, "DAL", {1}, 0, {}, kInputPastEnd},
    {"CutRecordPastTheEarlyStopFailsNothing",
     SortKey::kCity,
     "DAL",
     {1, 2, kBlock + 1},
     kBlock* kClassicLayout.recordLength,
     {1},
     0},
    {"CutRecordAfterADifferingOneFails",
     SortKey::kPhone,
     "999",
     {1, 2, kBlock + 1},
     kBlock* kClassicLayout.recordLength,
     {1},
     kInputPastEnd},
    {"NumberPastTheCount",
     SortKey::kCity,
     "DAL",
     {1, kRecords + 1, 4},
     kWholeFile,
     {1},
     kBadRecordNumber},
    {"NumberBelowOne", SortKey::kCity, "DAL", {1, 0, 4}, kWholeFile, {1}, kBadRecordNumber},
    {"BadNumberPastTheEarlyStopFailsNothing", SortKey::kCity, "DAL", {1, 2, 0}, kWholeFile, {1}, 0},
};

void PrintTo(const ScanCase& c, std::ostream* out) {
  *out << c.name;
}

class RunScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RunScanTest, SelectsAndFailsAsEachRecordReadAsTheWalkReachesIt) {
  const ScanCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("HRMD.DAT", dataFile(kRecords));
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  if (c.fileBytes != kWholeFile) {
    std::filesystem::resize_file("HRMD.DAT", static_cast<uintmax_t>(c.fileBytes));
  }
  const Scan got = scan(db, c.key, c.text, c.run);
  EXPECT_EQ(got.matches, c.matches);
  EXPECT_EQ(got.failure, c.failure);
  const Scan expected = recordByRecord(db, c.key, c.text, c.run);
  EXPECT_EQ(got.matches, expected.matches);
  EXPECT_EQ(got.failure, expected.failure);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunScanTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScanCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

TEST(RunScanTest, RandomRunsOverACutFileAgreeWithRecordByRecordReads) {
  ScratchDirectory dir;
  std::mt19937 random(12);
  const SortKey keys[] = {SortKey::kCity, SortKey::kPhone};
  const char* texts[] = {"DAL", "D", "E", "999", "X", "AUS", ""};
  for (int round = 0; round < 60; ++round) {
    dir.write("HRMD.DAT", dataFile(kRecords));
    testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    if (round % 3 != 0) {
      std::filesystem::resize_file("HRMD.DAT", random() % (kRecords * kClassicLayout.recordLength));
    }
    std::vector<int> run(random() % 40);
    for (int& n : run) n = static_cast<int>(random() % (kRecords + 2));
    const SortKey key = keys[random() % 2];
    const std::string text = texts[random() % std::size(texts)];
    const Scan got = scan(db, key, text, run);
    const Scan expected = recordByRecord(db, key, text, run);
    EXPECT_EQ(got.matches, expected.matches) << "round " << round;
    EXPECT_EQ(got.failure, expected.failure) << "round " << round;
  }
}

// A database of one record per field value, each in `key`'s field, and
// the run of all of them in that order.
Scan scanOfFields(SortKey key, const std::string& text, const std::vector<std::string>& fields) {
  const SortKeyInfo& info = sortKeyInfo(key);
  std::string bytes;
  std::vector<int> run;
  for (const std::string& field : fields) {
    std::string one(kClassicLayout.recordLength, ' ');
    one.replace(kClassicLayout.fieldOffsets[info.fieldSearched], field.size(), field);
    bytes += one;
    run.push_back(static_cast<int>(run.size()) + 1);
  }
  ScratchDirectory dir;
  dir.write("HRMD.DAT", bytes);
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  return scan(db, key, text, run);
}

// A run in the key's order has nothing to match past its first field that
// begins after the text; every key but Phone stops there. The third field
// of each run would match if the scan went on (a run out of order, as a
// damaged index gives), so it shows where the scan stopped.
TEST(RunScanTest, EveryKeyButPhoneStopsAtTheFirstFieldPastTheText) {
  const struct {
    SortKey key;
    std::string text;  // as compared
    std::vector<std::string> fields;
    std::vector<int> matches;
  } rows[] = {
      {SortKey::kNet, "12", {"120", "300", "125"}, {1}},
      {SortKey::kNode, "12", {"120", "300", "125"}, {1}},
      {SortKey::kPhone, "555", {"555-0100", "777-0100", "555-0199"}, {1, 3}},
      {SortKey::kBaud, "14", {"144", "288", "140"}, {1}},
      {SortKey::kCity, "DAL", {"Dallas", "Eden", "Dalton"}, {1}},
      {SortKey::kBbs, "HAR", {"Harrow Falls", "Mystic Hall", "Harbour"}, {1}},
      {SortKey::kSysop, "SMI", {"Smith", "Tanaka", "Smithers"}, {1}},
      // The early stop folds the field as the comparison does: "austin" is
      // before "DAL" once folded, though 'a' is after 'D' as stored.
      {SortKey::kCity, "DAL", {"Dallas", "austin", "dalton"}, {1, 3}},
  };
  for (const auto& row : rows) {
    const Scan got = scanOfFields(row.key, row.text, row.fields);
    EXPECT_EQ(got.matches, row.matches) << sortKeyInfo(row.key).keyString << " " << row.text;
    EXPECT_EQ(got.failure, 0);
  }
}

// The plainest reading of a run: each record read on its own, its field
// folded where the key folds it, and kept when it begins with the text.
std::vector<int> plainlyRead(NodeDatabase& db, SortKey key, const std::string& text,
                             const std::vector<int>& run) {
  const SortKeyInfo& info = sortKeyInfo(key);
  std::vector<int> matches;
  for (int n : run) {
    std::string field = db.readNodeRecord(n).field[info.fieldSearched];
    if (info.fieldFolded) field = foldUpper(field);
    if (field.starts_with(text)) matches.push_back(n);
  }
  return matches;
}

// Over generated databases, each key's run a stretch of its records in the
// key's order (as the builder writes a group), and texts taken from the
// fields: the scan selects what the plainest reading does. The bytes are
// few, so that fields share their beginnings, and lie on both sides of the
// letters and of the top bit, where the folding of eight bytes at a time
// could go wrong.
// The test below over a database of `layout`.
void expectGeneratedDatabasesAgree(const Layout& layout, unsigned seed) {
  ScratchDirectory dir;
  std::mt19937 random(seed);
  const std::string bytes = "aAzZ@[`{09 -\x80\xC1\xE1\xFA";
  auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  for (int round = 0; round < 120; ++round) {
    const SortKey key = sortKeyFromNumber(static_cast<int>(pick(kKeyCount)) + 1);
    const SortKeyInfo& info = sortKeyInfo(key);
    const size_t width = static_cast<size_t>(layout.fieldWidths[info.fieldSearched]);
    const size_t offset = static_cast<size_t>(layout.fieldOffsets[info.fieldSearched]);
    const int count = static_cast<int>(pick(2 * kBlock + 20)) + 1;
    std::string data;
    std::vector<std::string> fields(static_cast<size_t>(count) + 1);
    for (int r = 1; r <= count; ++r) {
      std::string record(static_cast<size_t>(layout.recordLength), ' ');
      for (char& c : record) c = bytes[pick(bytes.size())];
      // Fields that share a long beginning, so that later words count too.
      if (pick(2) == 0) {
        record.replace(offset, width - 2, width - 2, 'a');
      }
      data += record;
      fields[static_cast<size_t>(r)] = record.substr(offset, width);
    }
    dir.write(std::string(layout.dataFileName), data);
    testing::TestDatabase db;
    db.openNodeDatabase(layout);

    // The key's order: its field, folded where the key folds it, byte by
    // unsigned byte, as std::string compares its bytes.
    std::vector<std::pair<std::string, int>> sorted;
    for (int r = 1; r <= count; ++r) {
      const std::string& field = fields[static_cast<size_t>(r)];
      sorted.emplace_back(info.fieldFolded ? foldUpper(field) : field, r);
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> order;
    for (const auto& entry : sorted) order.push_back(entry.second);
    const size_t first = pick(order.size());
    const size_t last = first + pick(order.size() - first);
    const std::vector<int> run(order.begin() + static_cast<long>(first),
                               order.begin() + static_cast<long>(last) + 1);

    for (int t = 0; t < 8; ++t) {
      // A beginning of some field as a caller would type it, sometimes with
      // its last byte changed, and now and then longer than the field.
      std::string typed = fields[pick(fields.size() - 1) + 1].substr(0, pick(width + 1));
      if (!typed.empty() && pick(3) == 0) typed.back() = bytes[pick(bytes.size())];
      if (pick(10) == 0) typed = fields[1] + "a";
      const std::string text = layout.searchTextFor(key, typed);
      EXPECT_EQ(scan(db, key, text, run).matches, plainlyRead(db, key, text, run))
          << layout.name << " round " << round << ", " << info.keyString << " "
          << ::testing::PrintToString(text);
    }
  }
}

TEST(RunScanTest, GeneratedDatabasesSelectWhatReadingRecordByRecordSelects) {
  expectGeneratedDatabasesAgree(kClassicLayout, 5);
}

// The wide layout's fields are longer than the bytes the comparison of
// classic fields ever reads, and its records of another length.
TEST(RunScanTest, GeneratedWideDatabasesSelectWhatReadingRecordByRecordSelects) {
  expectGeneratedDatabasesAgree(kWideLayout, 27);
}

// A data file with one bad spot: every read that takes in record `bad`
// fails as a disk error does.
class DatabaseWithABadRecord : public testing::TestFiles, public NodeDatabase {
 public:
  explicit DatabaseWithABadRecord(int bad) : NodeDatabase(disk), bad_(bad) {}
  int readRecords(int first, int count, char* out) override {
    if (first <= bad_ && bad_ < first + count) failFromErrno(EIO);
    return NodeDatabase::readRecords(first, count, out);
  }

 private:
  int bad_;
};

TEST(RunScanTest, AReadErrorFailsOnlyTheRecordItHits) {
  ScratchDirectory dir;
  dir.write("HRMD.DAT", dataFile(kRecords));
  const int bad = kBlock + 5;
  const int16_t diskError = errorNumberFromErrno(EIO);
  const struct {
    std::vector<int> run;
    std::vector<int> matches;
    int16_t failure;
  } rows[] = {
      {{1, bad - 1, bad + 1, kRecords}, {1, bad - 1, bad + 1, kRecords}, 0},
      {{1, bad + 1, bad, 4}, {1, bad + 1}, diskError},
      {{1, 2, bad}, {1}, 0},  // past the early stop
  };
  for (const auto& row : rows) {
    DatabaseWithABadRecord db(bad);
    db.openNodeDatabase(kClassicLayout);
    const Scan got = scan(db, SortKey::kCity, "DAL", row.run);
    EXPECT_EQ(got.matches, row.matches);
    EXPECT_EQ(got.failure, row.failure);
  }
}

// Fields are compared eight bytes at a time: every byte value, at places
// in the first and second word, folded for Phone and as stored for Node.
TEST(RunScanTest, EveryByteComparesAsFoldUpperSays) {
  ScratchDirectory dir;
  const struct {
    SortKey key;
    size_t place;
  } rows[] = {{SortKey::kPhone, 0}, {SortKey::kPhone, 5},  {SortKey::kPhone, 7},
              {SortKey::kPhone, 8}, {SortKey::kPhone, 12}, {SortKey::kNode, 0},
              {SortKey::kNode, 2}};
  for (const auto& row : rows) {
    const SortKeyInfo& info = sortKeyInfo(row.key);
    // Record r holds byte r - 1 at the place, after lower-case letters.
    std::string bytes;
    std::vector<int> run;
    for (int r = 1; r <= 256; ++r) {
      std::string field(static_cast<size_t>(kClassicLayout.fieldWidths[info.fieldSearched]), '-');
      field.replace(0, row.place, row.place, 'a');
      field[row.place] = static_cast<char>(r - 1);
      std::string one(kClassicLayout.recordLength, ' ');
      one.replace(kClassicLayout.fieldOffsets[info.fieldSearched], field.size(), field);
      bytes += one;
      run.push_back(r);
    }
    dir.write("HRMD.DAT", bytes);
    testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    const std::string lead(row.place, info.fieldFolded ? 'A' : 'a');
    for (int t = 0; t < 256; ++t) {
      std::vector<int> expected;
      for (int r = 1; r <= 256; ++r) {
        const char b = static_cast<char>(r - 1);
        if ((info.fieldFolded ? foldUpper(b) : b) == static_cast<char>(t)) expected.push_back(r);
      }
      EXPECT_EQ(scan(db, row.key, lead + static_cast<char>(t), run).matches, expected)
          << info.keyString << " byte " << t << " at " << row.place;
    }
  }
}

TEST(RunScanTest, ADatabaseNotOpenFailsOnlyARunWithRecords) {
  testing::TestDatabase db;
  EXPECT_EQ(scan(db, SortKey::kCity, "DAL", {1}).failure, kBadFileMode);
  EXPECT_EQ(scan(db, SortKey::kCity, "DAL", {}).failure, 0);
}

}  // namespace
}  // namespace hrmd
