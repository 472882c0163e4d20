#include "nodedb/key_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "errors/error_numbers.h"
#include "nodedb/run_scan.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/posix_disk.h"
#include "support/failing_files.h"
#include "support/failure_of.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::ScratchDirectory;

// The data file's reads, counted as they pass: how many, and their bytes.
class CountingFiles : public testing::FailingFiles {
 public:
  explicit CountingFiles(const Layout& layout) : dataFile_(layout.dataFileName) {}
  int open(const char* name) override {
    const int fd = FailingFiles::open(name);
    if (name == dataFile_) dataFd_ = fd;
    return fd;
  }
  ssize_t pread(int fd, void* buffer, size_t count, off_t offset) override {
    const ssize_t got = FailingFiles::pread(fd, buffer, count, offset);
    if (fd == dataFd_) {
      ++reads;
      bytes += got > 0 ? got : 0;
    }
    return got;
  }
  long reads = 0;
  long bytes = 0;

 private:
  std::string dataFile_;
  int dataFd_ = -1;
};

struct Selected {
  std::vector<int> matches;
  int16_t failure = 0;
  bool metDisorder = false;
};

using Reading = KeySearch::Reading;

// The search as the door makes it, or with the binary search always tried
// first, as a small database would not have it.
Selected searched(NodeDatabase& db, SortKey key, const std::string& text,
                  Reading reading = Reading::kInOrder) {
  IndexBuffer buffer;
  KeySearch search(db, key, text, buffer, reading);
  Selected got;
  got.failure = testing::failureOf([&] { search.run(got.matches); });
  got.metDisorder = search.metDisorder();
  return got;
}

// The scan of the whole run, as the door searched before: every record of
// the group's run read and compared.
Selected scannedWhole(NodeDatabase& db, SortKey key, const std::string& text) {
  IndexBuffer buffer(db.layout(), db.recordCount());
  Selected got;
  got.failure = testing::failureOf([&] {
    const KeyRange range = findKeyRange(db.files(), db.layout(), key, text, db.recordCount());
    if (!range.found) return;
    loadIndexRange(db.files(), db.layout(), key, range, buffer);
    scanRun(db, key, text, range, buffer, got.matches);
  });
  return got;
}

// ---- Databases the builder writes -----------------------------------------

// Records of random fields from few bytes, so that many share a beginning
// (a long one now and then, in the later words of a field), with both
// cases, bytes past the letters and above 127; a wide database's numbers
// filled with zeros as the builder writes them.
std::vector<std::string> generatedRecords(const Layout& layout, std::mt19937& random, int count) {
  const std::string bytes = "aAbBdDzZ@[`{09 -\x80\xC1\xE1";
  const std::string digits = "0123456789";
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> records;
  for (int r = 0; r < count; ++r) {
    std::string record;
    for (int f = 1; f <= layout.fieldCount; ++f) {
      const auto width = static_cast<size_t>(layout.fieldWidths[f]);
      std::string field;
      if (layout.numbersWhole && (f <= 2 || f == kZoneField)) {
        field = wholeNumberField(static_cast<long>(pick(pick(4) == 0 ? 32768 : 40)),
                                 static_cast<int>(width));
      } else if (f <= 2) {
        // A classic net or node: three digits, now and then other bytes.
        for (size_t i = 0; i < width; ++i)
          field += pick(9) == 0 ? bytes[pick(bytes.size())] : digits[pick(4)];
      } else {
        const size_t length = pick(3) == 0 ? width : pick(std::min<size_t>(width, 6) + 1);
        if (pick(4) == 0) field.assign(width > 3 ? width - 3 : 0, 'a');
        while (field.size() < length) field += bytes[pick(bytes.size())];
        field.resize(width, ' ');
      }
      record += field;
    }
    records.push_back(record);
  }
  return records;
}

// What a caller types: the beginning of some record's field, sometimes
// with its last byte changed, a single byte, or longer than the field; for
// a classic net or node a few digits; for a wide one a number.
std::string typedText(const Layout& layout, SortKey key, const std::vector<std::string>& records,
                      std::mt19937& random) {
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const int field = sortKeyInfo(key).fieldSearched;
  const auto width = static_cast<size_t>(layout.fieldWidths[field]);
  const std::string value =
      records[pick(records.size())].substr(static_cast<size_t>(layout.fieldOffsets[field]), width);
  const bool number = key == SortKey::kNet || key == SortKey::kNode;
  if (number && layout.numbersWhole) {
    return pick(5) == 0 ? std::to_string(pick(50))
                        : value.substr(value.find_first_not_of('0') == std::string::npos
                                           ? width - 1
                                           : value.find_first_not_of('0'));
  }
  std::string typed = value.substr(0, pick(width) + 1);
  switch (pick(8)) {
    case 0:
      typed.back() = static_cast<char>("aZ 0\xC1"[pick(5)]);
      break;
    case 1:
      typed = value + "a";  // longer than the field
      break;
    case 2:
      typed = typed.substr(0, 1);
      break;
    default:
      break;
  }
  return layout.searchTextFor(key, typed);
}

// Over databases the builder wrote, of both layouts, the search selects
// what the scan of the whole run selects for every key and many texts, in
// the same order, whichever way it reads, and its binary search never
// meets a run out of order.
void expectTheSearchSelectsWhatTheScanSelects(const Layout& layout, unsigned seed) {
  std::mt19937 random(seed);
  quillbrn::PosixDisk disk;
  for (int round = 0; round < 12; ++round) {
    ScratchDirectory dir;
    const int count = 1 + static_cast<int>(random() % (round % 3 == 0 ? 40 : 1500));
    const std::vector<std::string> records = generatedRecords(layout, random, count);
    quillbrn::writeDatabase(disk, dir.path(), quillbrn::buildDatabaseFiles(records, layout));
    testing::TestDatabase db;
    db.openNodeDatabase(layout);
    for (int k = 1; k <= kKeyCount; ++k) {
      const SortKey key = sortKeyFromNumber(k);
      for (int t = 0; t < 40; ++t) {
        const std::string text = typedText(layout, key, records, random);
        const Selected got = searched(db, key, text);
        const Selected cheapest = searched(db, key, text, Reading::kCheapest);
        const Selected scan = scannedWhole(db, key, text);
        const std::string label = std::string(layout.name) + " round " + std::to_string(round) +
                                  " " + std::string(sortKeyInfo(key).keyString) + " " +
                                  ::testing::PrintToString(text);
        EXPECT_EQ(got.matches, scan.matches) << label;
        EXPECT_EQ(cheapest.matches, scan.matches) << label;
        EXPECT_EQ(got.failure, 0) << label;
        EXPECT_EQ(scan.failure, 0) << label;
        EXPECT_FALSE(got.metDisorder) << label;
      }
    }
  }
}

TEST(KeySearchTest, OverClassicDatabasesSelectsWhatTheScanOfTheRunSelects) {
  expectTheSearchSelectsWhatTheScanSelects(kClassicLayout, 36);
}

TEST(KeySearchTest, OverWideDatabasesSelectsWhatTheScanOfTheRunSelects) {
  expectTheSearchSelectsWhatTheScanSelects(kWideLayout, 3636);
}

// ---- What it reads -------------------------------------------------------

// 40,000 wide boards, one city each of ten in turn, Dallas among them: a
// search for DAL reads its 4,000 matches, in reads of a block of
// neighbouring records each, and a binary search's few records, never the
// group's other 28,000 nor a read a match.
TEST(KeySearchTest, ReadsTheMatchesAndAFewRecordsMore) {
  constexpr int kBoards = 40000;
  constexpr long kLength = kWideLayout.recordLength;
  const char* cities[] = {"Dallas", "Dalton", "Denton", "Denver", "Detroit",
                          "Austin", "Boston", "Dayton", "Dublin", "Durham"};
  std::vector<std::string> records;
  for (int r = 0; r < kBoards; ++r) {
    std::string record(static_cast<size_t>(kLength), ' ');
    const std::string city = cities[r / (kBoards / 10)];
    record.replace(static_cast<size_t>(kWideLayout.fieldOffsets[5]), city.size(), city);
    records.push_back(record);
  }
  ScratchDirectory dir;
  quillbrn::PosixDisk disk;
  quillbrn::writeDatabase(disk, dir.path(), quillbrn::buildDatabaseFiles(records, kWideLayout));
  CountingFiles files(kWideLayout);
  NodeDatabase db(files);
  db.openNodeDatabase(kWideLayout);
  const Selected got = searched(db, SortKey::kCity, "DALL", Reading::kCheapest);
  ASSERT_EQ(got.matches.size(), 4000u);
  EXPECT_FALSE(got.metDisorder);
  // The run of D is 32,000 records; a binary search over it reads 16 of
  // them twice over at most, and the matches' 848,000 bytes come in reads
  // of about 64 KiB.
  constexpr long kProbes = 2 * 16;
  EXPECT_LE(files.bytes, (4000 + kProbes) * kLength);
  EXPECT_LE(files.reads, kProbes + 4000 * kLength / 65536 + 2);
}

// ---- Runs out of the key's order ------------------------------------------

// A record of a city and a phone number, blanks elsewhere.
std::string boardRecord(const std::string& city, const std::string& phone = "999-555-0100") {
  std::string record(static_cast<size_t>(kClassicLayout.recordLength), ' ');
  record.replace(static_cast<size_t>(kClassicLayout.fieldOffsets[3]), phone.size(), phone);
  record.replace(static_cast<size_t>(kClassicLayout.fieldOffsets[5]), city.size(), city);
  return record;
}

std::string positions(const std::vector<int>& numbers) {
  std::string entries;
  for (int n : numbers) {
    std::string entry = std::to_string(n);
    entries += std::string(4 - entry.size(), ' ') + entry;
  }
  return entries;
}

struct Board {
  const char* city;
  const char* phone;
};

// A database whose records and position files are as a test writes them,
// one group of the whole file for City ("D") and Phone ("9"), and both
// keys' position files the same.
struct HandMade {
  const char* name;
  std::vector<Board> boards;
  std::vector<int> order;
  SortKey key;
  std::string text;
  bool metDisorder;  // the search met the disorder and made the scan
};

const HandMade kHandMade[] = {
    {"InOrder",
     {{"Dallas", "999-555-0100"}, {"Dalton", "999-555-0101"}, {"Denver", "999-555-0102"}},
     {1, 2, 3},
     SortKey::kCity,
     "DAL",
     false},
    // Austin stands among the Dallases, where neither half of the binary
    // search looks: the matches read show it.
    {"AStrangerAmongTheMatches",
     {{"Dallas", "9"},
      {"Dallas", "9"},
      {"Austin", "9"},
      {"Dallas", "9"},
      {"Dallas", "9"},
      {"Dallas", "9"},
      {"Denver", "9"}},
     {1, 2, 3, 4, 5, 6, 7},
     SortKey::kCity,
     "DAL",
     true},
    // Denver before Dallas: two records the binary search reads, out of
    // order, with no match between them.
    {"ItsProbesOutOfOrder",
     {{"Denver", "9"},
      {"Dallas", "9"},
      {"Dallas", "9"},
      {"Dayton", "9"},
      {"Dallas", "9"},
      {"Austin", "9"},
      {"Dover", "9"}},
     {1, 2, 3, 4, 5, 6, 7},
     SortKey::kCity,
     "DAL",
     true},
    // A board with no number stands between two matches of the Phone key,
    // which the scan reads to the end of its run.
    {"PhoneOutOfOrder",
     {{"D", "999-555-0187"},
      {"D", "999-555-0200"},
      {"D", "999-501-1111"},
      {"D", "888-555-0001"},
      {"D", "777-000-0000"},
      {"D", "777-000-0001"},
      {"D", "Unlisted"}},
     {1, 7, 2, 3, 4, 5, 6},
     SortKey::kPhone,
     "999-555",
     true},
};

void PrintTo(const HandMade& c, std::ostream* out) {
  *out << c.name;
}

class KeySearchDisorderTest : public ::testing::TestWithParam<HandMade> {};

// Wherever the records it reads are out of the key's order, the search
// makes the scan of the whole run and selects what it selects.
TEST_P(KeySearchDisorderTest, MetDisorderSelectsWhatTheScanSelects) {
  const HandMade& c = GetParam();
  ScratchDirectory dir;
  std::string data;
  for (const Board& board : c.boards) data += boardRecord(board.city, board.phone);
  dir.write("HRMD.DAT", data);
  dir.write("HMCITY.ALF", "D1\r\n");
  dir.write("CITY.NDX", positions(c.order));
  dir.write("HMPHONE.ALF", "91\r\n");
  dir.write("PHONE.NDX", positions(c.order));
  testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  const Selected got = searched(db, c.key, c.text);
  const Selected scan = scannedWhole(db, c.key, c.text);
  EXPECT_EQ(got.matches, scan.matches);
  EXPECT_EQ(got.failure, scan.failure);
  EXPECT_EQ(got.metDisorder, c.metDisorder);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeySearchDisorderTest, ::testing::ValuesIn(kHandMade),
                         [](const ::testing::TestParamInfo<HandMade>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

// A record the search cannot read is the scan's to fail on, as the door
// has always failed: a record number past the data file's, and a data file
// cut short since the door opened it.
TEST(KeySearchTest, ARecordItCannotReadFailsAsTheScanFails) {
  ScratchDirectory dir;
  std::string data;
  for (const char* city : {"Dallas", "Dallas", "Dallas", "Denver"}) data += boardRecord(city);
  dir.write("HRMD.DAT", data);
  dir.write("HMCITY.ALF", "D1\r\n");
  {
    dir.write("CITY.NDX", positions({1, 2, 9, 4}));
    testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    const Selected got = searched(db, SortKey::kCity, "DAL");
    EXPECT_TRUE(got.metDisorder);
    EXPECT_EQ(got.failure, kBadRecordNumber);
    EXPECT_EQ(got.matches, (std::vector<int>{1, 2}));
  }
  {
    dir.write("CITY.NDX", positions({1, 2, 3, 4}));
    testing::TestDatabase db;
    db.openNodeDatabase(kClassicLayout);
    std::filesystem::resize_file("HRMD.DAT", 2 * kClassicLayout.recordLength);
    const Selected got = searched(db, SortKey::kCity, "DAL");
    EXPECT_TRUE(got.metDisorder);
    EXPECT_EQ(got.failure, kInputPastEnd);
    EXPECT_EQ(got.matches, (std::vector<int>{1, 2}));
  }
}

}  // namespace
}  // namespace hrmd
