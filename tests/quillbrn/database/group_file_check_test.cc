// Which group files a --from run takes for sound before it calls a
// database up to date: those the door would read as the groups of the
// position file, and no other.
#include "quillbrn/database/group_file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "quillbrn/disk/posix_disk.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::ScratchDirectory;

PosixDisk disk;

TEST(GroupFileCheckTest, TakesOnlyLinesTheDoorReadsAsTheGroupsOfThePositionFile) {
  const struct {
    const char* name;
    SortKey key;
    std::string text;
    int records;
    bool sound;
  } rows[] = {
      {"three groups", SortKey::kCity, "A1\r\nB26\r\nC59\r\n", 60, true},
      {"one group of every record", SortKey::kBbs, "A1\r\n", 1, true},
      {"a key part of digits", SortKey::kNet, "0091\r\n0102\r\n1245\r\n", 5, true},
      {"a key part of a space", SortKey::kSysop, " 1\r\nA2\r\n", 2, true},
      {"empty", SortKey::kCity, "", 60, false},
      {"cut inside a line", SortKey::kBbs, "A1\r\nB26\r\nC", 60, false},
      {"cut inside a position", SortKey::kBbs, "A1\r\nB2", 60, false},
      {"cut between CR and LF", SortKey::kBbs, "A1\r\nB26\r", 60, false},
      {"lines that end in LF alone", SortKey::kCity, "A1\nB26\n", 60, false},
      {"a position past the position file", SortKey::kCity, "A1\r\nB61\r\n", 60, false},
      {"a first group that is not at 1", SortKey::kCity, "A2\r\nB26\r\n", 60, false},
      {"positions that go back", SortKey::kCity, "A1\r\nB26\r\nC20\r\n", 60, false},
      {"a position twice", SortKey::kCity, "A1\r\nB26\r\nC26\r\n", 60, false},
      {"a line without a position", SortKey::kCity, "A1\r\nB\r\n", 60, false},
      {"a line shorter than its key part", SortKey::kNet, "0091\r\n12\r\n", 60, false},
      {"a position that is not digits", SortKey::kCity, "A1\r\nB2x\r\n", 60, false},
      {"a space after the position", SortKey::kCity, "A1\r\nB26 \r\n", 60, false},
      {"a space before the position", SortKey::kCity, "A1\r\nB 26\r\n", 60, false},
      {"a sign before the position", SortKey::kCity, "A1\r\nB+26\r\n", 60, false},
      {"a blank line", SortKey::kCity, "A1\r\n\r\nB26\r\n", 60, false},
      {"a position longer than any record's number", SortKey::kCity, "A1\r\nB0026\r\n", 60, false},
      {"no records", SortKey::kCity, "A1\r\n", 0, false},
  };
  for (const auto& row : rows) {
    ScratchDirectory dir;
    dir.write("HMCITY.ALF", row.text);
    EXPECT_EQ(isSoundGroupFile(disk, "HMCITY.ALF", row.key, row.records, kClassicLayout), row.sound)
        << row.name;
  }
}

// A group file that is no regular file, or is larger than any sound one,
// is not read at all: not waited on, nor read into memory.
TEST(GroupFileCheckTest, ReadsNoStrangeFile) {
  ScratchDirectory dir;
  EXPECT_FALSE(isSoundGroupFile(disk, "HMCITY.ALF", SortKey::kCity, 60, kClassicLayout));
  ASSERT_EQ(::mkfifo("HMCITY.ALF", 0644), 0);
  EXPECT_FALSE(isSoundGroupFile(disk, "HMCITY.ALF", SortKey::kCity, 60, kClassicLayout));
  fs::remove("HMCITY.ALF");
  fs::create_directory("HMCITY.ALF");
  EXPECT_FALSE(isSoundGroupFile(disk, "HMCITY.ALF", SortKey::kCity, 60, kClassicLayout));
  // Two records' lines at most are "A1\r\nB2\r\n"; one byte more is too many.
  dir.write("HMBBS.ALF", "A1\r\nB2\r\n");
  EXPECT_TRUE(isSoundGroupFile(disk, "HMBBS.ALF", SortKey::kBbs, 2, kClassicLayout));
  dir.write("HMBBS.ALF", "A1\r\nB02\r\n");
  EXPECT_FALSE(isSoundGroupFile(disk, "HMBBS.ALF", SortKey::kBbs, 2, kClassicLayout));
}

}  // namespace
}  // namespace hrmd::quillbrn
