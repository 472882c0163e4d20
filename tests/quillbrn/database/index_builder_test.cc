#include "quillbrn/database/index_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/disk/posix_disk.h"
#include "search/search_rules.h"
#include "support/failing_files.h"
#include "support/key_search.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

// The real disk, which these tests write on.
PosixDisk disk;

using hrmd::testing::doorSearch;
using hrmd::testing::ScratchDirectory;

std::string recordOf(const std::vector<std::string>& fields,
                     const Layout& layout = kClassicLayout) {
  std::string record;
  for (int f = 1; f <= layout.fieldCount; ++f) {
    std::string value = fields[f - 1];
    value.resize(static_cast<size_t>(layout.fieldWidths[f]), ' ');
    record += value;
  }
  return record;
}

const DatabaseFile& fileNamed(const std::vector<DatabaseFile>& files, const std::string& name) {
  for (const DatabaseFile& f : files) {
    if (f.name == name) return f;
  }
  throw std::runtime_error("no " + name);
}

TEST(BuildDatabaseFilesTest, GroupsAndPositionsOfASmallDatabase) {
  std::vector<std::string> records = {
      recordOf({"124", "002", "999-555-0102", " 96", "Dallas", "iron Kettle", "A B", "Smith"}),
      recordOf({"009", "010", "999-555-0101", "  3", "dalton", "Anvil", "C D", "Ames"}),
      recordOf({"124", "001", "998-555-0100", "144", "Azle", "Iron Gate", "E F", "smithers"}),
      recordOf({"130", "00a", "999-555-0103", " 96", "DALLAS", "anvil", "G H", "Zwick"}),
  };
  std::vector<DatabaseFile> files = buildDatabaseFiles(records, kClassicLayout);
  ASSERT_EQ(files.size(), 15u);
  EXPECT_EQ(files[0].name, "HRMD.DAT");
  EXPECT_EQ(files[0].contents, records[0] + records[1] + records[2] + records[3]);
  const struct {
    const char* group;
    const char* groupLines;
    const char* position;
    const char* entries;
  } rows[] = {
      {"HMNET.ALF", "0091\r\n1242\r\n1304\r\n", "NET.NDX", "   2   1   3   4"},
      // NODE compares as stored: '0' sorts before 'a'.
      {"HMNODE.ALF", "0011\r\n0022\r\n00a3\r\n0104\r\n", "NODE.NDX", "   3   1   4   2"},
      {"HMPHONE.ALF", "91\r\n", "PHONE.NDX", "   3   2   1   4"},
      {"HMBAUD.ALF", " 1\r\n14\r\n", "BAUD.NDX", "   2   1   4   3"},
      // Cities fold: Azle, then Dallas and DALLAS in input order, then dalton.
      {"HMCITY.ALF", "A1\r\nD2\r\n", "CITY.NDX", "   3   1   4   2"},
      {"HMBBS.ALF", "A1\r\nI3\r\n", "BBS.NDX", "   2   4   3   1"},
      {"HMSYSOP.ALF", "A1\r\nS2\r\nZ4\r\n", "SYSOP.NDX", "   2   1   3   4"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fileNamed(files, row.group).contents, row.groupLines) << row.group;
    EXPECT_EQ(fileNamed(files, row.position).contents, row.entries) << row.position;
  }
}

// Builds many records of look-alike values and checks, for every key, that
// what the door's search selects through the index files is exactly what a
// filter over all records in the key's order selects.
// The test below for a database of `layout`. A wide database's numbers
// are whole numbers of five digits, as the builder writes them.
void expectEverySearchFindsExactlyTheMatchingRecords(const Layout& layout, unsigned seed) {
  std::mt19937 random(seed);
  // Letters of both cases, characters on either side of the letters, blanks,
  // digits and high bytes, so folding, grouping and early stops all matter.
  const std::string pool = "AaBbDdLlSsZz 019-[`~\xe9\x80\xff";
  const std::string numberPool = "0129aAbB ";
  auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  auto text = [&](const std::string& from, int longest) {
    int length = std::uniform_int_distribution<int>(0, longest)(random);
    std::string value;
    for (int i = 0; i < length; ++i) value += pick(from);
    return value;
  };
  constexpr int kRecords = 1500;
  std::vector<std::string> records;
  const auto number = [&] {
    // Few nets and nodes, so that zones share them; now and then a large one.
    const int n = random() % 8 == 0 ? std::uniform_int_distribution<int>(0, 32767)(random)
                                    : std::uniform_int_distribution<int>(0, 30)(random);
    return wholeNumberField(n, 5);
  };
  for (int r = 0; r < kRecords; ++r) {
    std::vector<std::string> fields;
    for (int f = 1; f <= layout.fieldCount; ++f) {
      if (layout.numbersWhole && (f <= 2 || f == kZoneField)) {
        fields.push_back(number());
        continue;
      }
      // Short values make many records share a prefix.
      int longest = std::min(layout.fieldWidths[f], 5);
      fields.push_back(text(f <= 2 ? numberPool : pool, longest));
    }
    records.push_back(recordOf(fields, layout));
  }
  ScratchDirectory dir;
  writeDatabase(disk, dir.path(), buildDatabaseFiles(records, layout));
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(layout);
  ASSERT_EQ(db.recordCount(), kRecords);
  IndexBuffer buffer;
  WholeIndex whole;

  for (int k = 1; k <= kKeyCount; ++k) {
    SortKey key = sortKeyFromNumber(k);
    SCOPED_TRACE(std::string(sortKeyInfo(key).keyString));
    const int longestEntry = hrmd::longestEntry(layout, key);
    const bool folded = sortKeyInfo(key).fieldFolded;
    const int field = sortKeyInfo(key).fieldSearched;
    auto fieldOf = [&](int n, int f) {
      return records[n - 1].substr(static_cast<size_t>(layout.fieldOffsets[f]),
                                   static_cast<size_t>(layout.fieldWidths[f]));
    };
    auto compared = [&](int n) {
      std::string value = fieldOf(n, field);
      return folded ? foldUpper(value) : value;
    };
    // The whole order: the field, then the layout's tie-breaking fields.
    auto sortedBy = [&](int n) {
      std::string value = compared(n);
      for (int f : layout.thenBy[k]) {
        if (f != 0) value += fieldOf(n, f);
      }
      return value;
    };

    // The position file holds every record once, in the key's order, ties
    // in input order.
    loadWholeIndex(db.files(), layout, key, db.recordCount(), whole);
    ASSERT_EQ(std::filesystem::file_size(layout.positionFileName(key)),
              static_cast<uintmax_t>(layout.positionEntryLength) * kRecords);
    std::vector<int> order = whole.recordNumbers;
    std::vector<bool> seen(kRecords + 1, false);
    for (size_t p = 0; p < order.size(); ++p) {
      ASSERT_FALSE(seen[order[p]]);
      seen[order[p]] = true;
      if (p == 0) continue;
      std::string before = sortedBy(order[p - 1]);
      std::string here = sortedBy(order[p]);
      ASSERT_TRUE(before < here || (before == here && order[p - 1] < order[p])) << p;
    }

    for (int q = 0; q < 300; ++q) {
      std::string typed;
      if (q % 2 == 0) {
        // A prefix of an existing value, in a random mix of cases.
        int n = std::uniform_int_distribution<int>(1, kRecords)(random);
        std::string value = fieldOf(n, field);
        // A wide number as a caller writes it, without its zeros.
        if (layout.numbersWhole && k <= 2) value = numberShown(value);
        int length = std::uniform_int_distribution<int>(1, longestEntry)(random);
        typed = value.substr(0, std::min<size_t>(length, value.size()));
        for (char& c : typed) {
          if (random() % 2) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
      } else {
        typed = text(k <= 2 ? numberPool : pool, longestEntry);
      }
      if (typed.empty()) typed.push_back(' ');
      std::string searched = layout.searchTextFor(key, typed);
      std::vector<int> expected;
      for (int n : order) {
        if (compared(n).compare(0, searched.size(), searched) == 0) expected.push_back(n);
      }
      EXPECT_EQ(doorSearch(db, key, typed, buffer), expected)
          << layout.name << " typed '" << typed << "'";
    }
  }
}

TEST(BuildDatabaseFilesTest, EverySearchFindsExactlyTheMatchingRecords) {
  expectEverySearchFindsExactlyTheMatchingRecords(kClassicLayout, 20261222);
}

TEST(BuildDatabaseFilesTest, EveryWideSearchFindsExactlyTheMatchingRecords) {
  expectEverySearchFindsExactlyTheMatchingRecords(kWideLayout, 20270102);
}

}  // namespace
}  // namespace hrmd::quillbrn
