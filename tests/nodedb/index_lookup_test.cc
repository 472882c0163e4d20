#include "nodedb/index_lookup.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/operation_failed.h"
#include "support/failing_files.h"
#include "support/failure_of.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::FailingFiles;
using testing::failureOf;
using testing::ScratchDirectory;

int openFileCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(ReadFileNumberTest, ReadsDigitsAfterBlanksUpToTheFirstOtherByte) {
  const struct {
    const char* text;
    int value;
  } rows[] = {{"  12", 12},
              {"12  ", 12},
              {" 12 ", 12},
              {"1234", 1234},
              {"", 0},
              {"    ", 0},
              {"abc", 0},
              {"-5", 0},
              {"7x9", 7},
              {"0012", 12},
              {"\t 3", 3},
              {"99999999999999999999", INT_MAX},
              {"2147483647", INT_MAX},
              {"2147483648", INT_MAX}};
  for (const auto& row : rows) EXPECT_EQ(readFileNumber(row.text), row.value) << row.text;
}

struct RangeCase {
  const char* name;
  SortKey key;
  std::vector<std::string> lines;
  int recordCount;
  std::string text;
  bool found;
  int first;
  int last;
};

TEST(FindKeyRangeTest, FindsTheRunOfTheSearchTextsGroups) {
  const std::vector<std::string> letters = {"A1", "B35", "C80"};
  const std::vector<std::string> nets = {"1011", "10214", "10320", "20130"};
  const RangeCase cases[] = {
      {"middle group", SortKey::kCity, letters, 120, "B", true, 35, 79},
      {"only the first character counts", SortKey::kCity, letters, 120, "BOSTON", true, 35, 79},
      {"last group runs to the record count", SortKey::kCity, letters, 120, "C", true, 80, 120},
      {"first group", SortKey::kCity, letters, 120, "A", true, 1, 34},
      {"no group", SortKey::kCity, letters, 120, "D", false, 1, 120},
      {"byte comparison", SortKey::kCity, letters, 120, "b", false, 1, 120},
      {"one line", SortKey::kBbs, {"M1"}, 50, "M", true, 1, 50},
      {"digit key part", SortKey::kPhone, {"11", "915"}, 20, "1-999", true, 1, 14},
      {"blank key part", SortKey::kCity, {" 1", "A4"}, 9, " X", true, 1, 3},
      {"two-character net", SortKey::kNet, nets, 40, "10", true, 1, 29},
      {"one-character net", SortKey::kNet, nets, 40, "1", true, 1, 29},
      {"whole net", SortKey::kNet, nets, 40, "102", true, 14, 19},
      {"first net", SortKey::kNet, nets, 40, "101", true, 1, 13},
      {"last net", SortKey::kNet, nets, 40, "2", true, 30, 40},
      {"no net", SortKey::kNet, nets, 40, "3", false, 1, 40},
      {"longer than a key part", SortKey::kNet, nets, 40, "1011", false, 1, 40},
      {"node groups", SortKey::kNode, {"0001", "0013", "1007"}, 9, "00", true, 1, 6},
      {"equal positions give an empty run",
       SortKey::kCity,
       {"A1", "B35", "C35"},
       50,
       "B",
       true,
       35,
       34},
      {"empty text, well-formed file", SortKey::kBbs, letters, 120, "", false, 1, 120},
      {"empty file", SortKey::kBbs, {}, 0, "A", false, 1, 0},
      {"damaged line without digits", SortKey::kCity, {"A1", "B", "C80"}, 120, "B", true, 0, 79},
      {"damaged next line", SortKey::kCity, {"A1", "B35", "Cxx"}, 120, "B", true, 35, -1},
      {"huge position",
       SortKey::kCity,
       {"A1", "B35", "C99999999999999"},
       120,
       "B",
       true,
       35,
       INT_MAX - 1},
      {"short net line", SortKey::kNet, {"1", "10214"}, 40, "1", true, 0, 40},
  };
  for (const RangeCase& c : cases) {
    ScratchDirectory dir;
    FailingFiles files;
    dir.write(kClassicLayout.groupFileName(c.key), crlfLines(c.lines));
    KeyRange range = findKeyRange(files, kClassicLayout, c.key, c.text, c.recordCount);
    EXPECT_EQ(range.found, c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(range.first, c.first) << c.name;
      EXPECT_EQ(range.last, c.last) << c.name;
    }
  }
}

TEST(FindKeyRangeTest, AcceptsLineFeedEndsAndAMissingLastEnd) {
  ScratchDirectory dir;
  FailingFiles files;
  dir.write("HMCITY.ALF", "A1\nB35\nC80");
  KeyRange b = findKeyRange(files, kClassicLayout, SortKey::kCity, "B", 120);
  EXPECT_EQ(b.first, 35);
  EXPECT_EQ(b.last, 79);
  KeyRange c = findKeyRange(files, kClassicLayout, SortKey::kCity, "C", 120);
  EXPECT_EQ(c.first, 80);
  EXPECT_EQ(c.last, 120);
}

TEST(FindKeyRangeTest, AnEmptyLineMatchesOnlyTheEmptyText) {
  ScratchDirectory dir;
  FailingFiles files;
  dir.write("HMBBS.ALF", "A1\r\n\r\nC80\r\n");
  EXPECT_TRUE(findKeyRange(files, kClassicLayout, SortKey::kBbs, "", 120).found);
  EXPECT_FALSE(findKeyRange(files, kClassicLayout, SortKey::kBbs, "B", 120).found);
}

TEST(IndexLookupTest, MissingFilesFailAsNotFoundAndNoLookupLeavesAFileOpen) {
  ScratchDirectory dir;
  FailingFiles files;
  int before = openFileCount();
  IndexBuffer buffer(kClassicLayout, 2);
  WholeIndex whole;
  EXPECT_EQ(failureOf([&] { findKeyRange(files, kClassicLayout, SortKey::kBbs, "", 0); }),
            kFileNotFound);
  EXPECT_EQ(failureOf([&] {
              loadIndexRange(files, kClassicLayout, SortKey::kBbs, {true, 1, 1}, buffer);
            }),
            kFileNotFound);
  EXPECT_EQ(failureOf([&] { loadWholeIndex(files, kClassicLayout, SortKey::kBbs, 1, whole); }),
            kFileNotFound);
  dir.write("HMBBS.ALF", "A1\r\nB3\r\n");
  dir.write("BBS.NDX", "   2   1");
  findKeyRange(files, kClassicLayout, SortKey::kBbs, "B", 2);
  loadIndexRange(files, kClassicLayout, SortKey::kBbs, {true, 1, 2}, buffer);
  loadWholeIndex(files, kClassicLayout, SortKey::kBbs, 2, whole);
  EXPECT_EQ(failureOf([&] {
              loadIndexRange(files, kClassicLayout, SortKey::kBbs, {true, 2, 3}, buffer);
            }),
            kInputPastEnd);
  EXPECT_EQ(openFileCount(), before);
}

TEST(LoadIndexRangeTest, FillsOnlyThePositionsOfTheRun) {
  ScratchDirectory dir;
  FailingFiles files;
  dir.write("CITY.NDX",
            "  12"
            "12  "
            " 12 "
            "1234"
            "   7");
  IndexBuffer buffer(kClassicLayout, 5);
  buffer[1] = -1;
  buffer[5] = -5;
  loadIndexRange(files, kClassicLayout, SortKey::kCity, {true, 2, 4}, buffer);
  EXPECT_EQ(buffer.at(1), -1);
  EXPECT_EQ(buffer.at(2), 12);
  EXPECT_EQ(buffer.at(3), 12);
  EXPECT_EQ(buffer.at(4), 1234);
  EXPECT_EQ(buffer.at(5), -5);
  loadIndexRange(files, kClassicLayout, SortKey::kCity, {true, 1, 5}, buffer);
  EXPECT_EQ(buffer.at(1), 12);
  EXPECT_EQ(buffer.at(5), 7);
}

// Entries are read thousands at a time, those the builder writes (digits
// right-aligned over spaces) the quick way, in either layout: a run longer
// than one read, in every form an entry can take, reads as readFileNumber
// reads each entry.
TEST(LoadIndexRangeTest, ReadsLongRunsEntryByEntryRules) {
  const struct {
    const Layout* layout;
    int positions;
    std::vector<std::string> forms;
  } layouts[] = {
      {&kClassicLayout,
       kClassicLayout.recordCapacity,
       {"1234", "   7", "  12", " 123", "12  ", "0012", "7x9 ", "    ", "-5  ", "9999", "12 4",
        "\t 3 ", " 1 2", "  1x"}},
      // More positions than a classic database holds, so fewer than the
      // wide layout's most.
      {&kWideLayout,
       12000,
       {"123456", "     7", "    12", "  1234", " 12345", "12    ", "001234", "7x9   ", "      ",
        "-5    ", "999999", "12 4  ", "\t 3   ", "  1 2 ", "    1x", "1234 6"}},
  };
  for (const auto& l : layouts) {
    const Layout& layout = *l.layout;
    SCOPED_TRACE(std::string(layout.name));
    ScratchDirectory dir;
    FailingFiles files;
    std::string file;
    std::vector<int> expected = {0};
    for (int p = 1; p <= l.positions; ++p) {
      const std::string& entry = l.forms[static_cast<size_t>(p) % l.forms.size()];
      ASSERT_EQ(entry.size(), static_cast<size_t>(layout.positionEntryLength)) << entry;
      file += entry;
      expected.push_back(readFileNumber(entry));
    }
    dir.write(layout.positionFileName(SortKey::kCity), file);
    IndexBuffer buffer(layout, l.positions);
    loadIndexRange(files, layout, SortKey::kCity, {true, 3, l.positions}, buffer);
    for (int p = 3; p <= l.positions; ++p) {
      EXPECT_EQ(buffer.at(p), expected[p]) << "position " << p;
    }
    WholeIndex whole;
    loadWholeIndex(files, layout, SortKey::kCity, l.positions, whole);
    ASSERT_EQ(whole.recordNumbers.size(), static_cast<size_t>(l.positions));
    for (int p = 1; p <= l.positions; ++p) {
      EXPECT_EQ(whole.recordNumbers[static_cast<size_t>(p - 1)], expected[p]) << "position " << p;
    }

    // A file ending in part of an entry: a run up to its last whole entry
    // reads, one more fails as past the end.
    std::filesystem::resize_file(layout.positionFileName(SortKey::kCity),
                                 2000 * static_cast<uintmax_t>(layout.positionEntryLength) + 2);
    EXPECT_EQ(failureOf([&] {
                loadIndexRange(files, layout, SortKey::kCity, {true, 1, 2000}, buffer);
              }),
              0);
    EXPECT_EQ(failureOf([&] {
                loadIndexRange(files, layout, SortKey::kCity, {true, 1, 2001}, buffer);
              }),
              kInputPastEnd);
  }
}

TEST(LoadIndexRangeTest, RefusesPositionsOutsideTheBufferAndTheFile) {
  ScratchDirectory dir;
  FailingFiles files;
  dir.write("CITY.NDX", "   1   2   3  ");  // three whole entries and half of one
  IndexBuffer buffer(kClassicLayout, 3);
  const struct {
    KeyRange range;
    int16_t error;
  } rows[] = {
      {{true, 0, 2}, kBadRecordNumber},
      {{true, -3, 2}, kBadRecordNumber},
      {{true, 1, kClassicLayout.recordCapacity + 1}, kBadRecordNumber},
      {{true, 35, INT_MAX - 1}, kBadRecordNumber},
      {{true, 2, 4}, kInputPastEnd},
      {{true, 9, 9}, kInputPastEnd},
      {{true, 1, 3}, 0},
      {{true, 5, 4}, 0},   // an empty run reads nothing
      {{false, 0, 9}, 0},  // nor does a group that was not found
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failureOf([&] {
                loadIndexRange(files, kClassicLayout, SortKey::kCity, row.range, buffer);
              }),
              row.error)
        << row.range.first << ".." << row.range.last;
  }
}

// A buffer holds no positions until it is sized; then a classic
// database's most in any database, and a bigger wide database's records,
// never its layout's most. A run past them is refused as 63.
TEST(IndexBufferTest, HoldsAClassicDatabasesPositionsAndABiggerDatabasesRecords) {
  EXPECT_EQ(IndexBuffer().positions(), 0);
  const struct {
    const Layout* layout;
    int recordCount;
    int positions;
  } rows[] = {
      {&kClassicLayout, 0, 9999}, {&kClassicLayout, 5, 9999},   {&kClassicLayout, 9999, 9999},
      {&kWideLayout, 3, 9999},    {&kWideLayout, 12000, 12000},
  };
  ScratchDirectory dir;
  FailingFiles files;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.layout->name) + " of " + std::to_string(row.recordCount));
    IndexBuffer buffer(*row.layout, row.recordCount);
    EXPECT_EQ(buffer.positions(), row.positions);
    EXPECT_EQ(positionsHeld(*row.layout, row.recordCount), row.positions);
    // Sized again for a smaller database, it keeps its room.
    buffer.sizeFor(*row.layout, 1);
    EXPECT_EQ(buffer.positions(), row.positions);
    dir.write(row.layout->positionFileName(SortKey::kCity), "");
    EXPECT_EQ(
        failureOf([&] {
          loadIndexRange(files, *row.layout, SortKey::kCity, {true, 1, row.positions}, buffer);
        }),
        kInputPastEnd);
    EXPECT_EQ(
        failureOf([&] {
          loadIndexRange(files, *row.layout, SortKey::kCity, {true, 1, row.positions + 1}, buffer);
        }),
        kBadRecordNumber);
  }
}

TEST(LoadWholeIndexTest, ReturnsThePositionsThatHoldRecordNumbers) {
  ScratchDirectory dir;
  FailingFiles files;
  std::string entries;
  for (int r = 120; r >= 1; --r) {
    std::string entry = std::to_string(r);
    entries += std::string(4 - entry.size(), ' ') + entry;
  }
  const struct {
    std::string file;
    int recordCount;
    size_t numbers;
  } rows[] = {
      {entries, 120, 120},        {entries, 100, 100},  // the list follows the data file
      {entries, 130, 120},                              // but never reads past the entries
      {entries + "  ", 121, 120},                       // a trailing fragment is no entry
      {entries + " ", 121, 120},  {"", 5, 0},
  };
  WholeIndex whole;
  for (const auto& row : rows) {
    dir.write("BAUD.NDX", row.file);
    loadWholeIndex(files, kClassicLayout, SortKey::kBaud, row.recordCount, whole);
    EXPECT_EQ(whole.recordNumbers.size(), row.numbers);
    if (!whole.recordNumbers.empty()) {
      EXPECT_EQ(whole.recordNumbers.front(), 120);
      EXPECT_EQ(whole.recordNumbers.back(), 121 - static_cast<int>(row.numbers));
    }
  }
}

}  // namespace
}  // namespace hrmd
