#include "quillbrn/archive_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/archive_packer.h"
#include "quillbrn/build_error.h"
#include "quillbrn/builder.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/weekly_lists.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

using hrmd::testing::Members;
using hrmd::testing::packArchive;
using hrmd::testing::Packer;
using hrmd::testing::packLha;
using hrmd::testing::ScratchDirectory;
using ::testing::EndsWith;
using ::testing::StartsWith;

const char kDiff[] =
    ";A Harrow Test Nodelist for Friday, December 18, 2026 -- Day number 352 : 12345\r\n"
    "C3\r\n\x1a";

std::string failureOf(const std::string& path) {
  try {
    readListFile(path);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

TEST(ArchiveReaderTest, ReadsTheListMemberOfEachPacker) {
  ScratchDirectory dir;
  const Members withReadme = {{"FILE_ID.DIZ", "Harrow Test net difference\r\n"},
                              {"NODEDIFF.359", kDiff}};
  const struct {
    const char* name;
    std::string archive;
    const char* member;
  } rows[] = {
      {"ZIP", packArchive(Packer::kZip, withReadme), "NODEDIFF.359"},
      {"ZIP stored", packArchive(Packer::kZipStored, {{"nodediff.359", kDiff}}), "nodediff.359"},
      {"7-Zip", packArchive(Packer::kSevenZip, withReadme), "NODEDIFF.359"},
      {"LHA", packLha("NODEDIFF.359", kDiff), "NODEDIFF.359"},
      {"in a folder", packArchive(Packer::kZip, {{"lists/NODEDIFF.359", kDiff}}),
       "lists/NODEDIFF.359"},
  };
  for (const auto& row : rows) {
    dir.write("NODEDIFF.Z59", row.archive);
    ListFile file = readListFile("NODEDIFF.Z59");
    EXPECT_EQ(file.contents, kDiff) << row.name;
    EXPECT_EQ(file.member, row.member) << row.name;
    EXPECT_EQ(file.name(), std::string("NODEDIFF.Z59(") + row.member + ")") << row.name;
    EXPECT_EQ(file.innerName(),
              row.member == std::string("lists/NODEDIFF.359") ? "NODEDIFF.359" : row.member)
        << row.name;
  }
  dir.write("NODEDIFF.359", kDiff);
  ListFile plain = readListFile("NODEDIFF.359");
  EXPECT_EQ(plain.contents, kDiff);
  EXPECT_EQ(plain.name(), "NODEDIFF.359");
}

TEST(ArchiveReaderTest, RefusesAnArchiveWithoutExactlyOneList) {
  ScratchDirectory dir;
  dir.write("none.zip", packArchive(Packer::kZip, {{"README.TXT", "hello"}, {"FILE_ID.DIZ", "x"}}));
  EXPECT_EQ(failureOf("none.zip"),
            "none.zip holds no node list or difference file (NODELIST.* or NODEDIFF.*); its "
            "files: README.TXT, FILE_ID.DIZ");
  dir.write("empty.zip", packArchive(Packer::kZip, {}));
  EXPECT_EQ(failureOf("empty.zip"),
            "empty.zip holds no node list or difference file (NODELIST.* or NODEDIFF.*); it "
            "holds no files");
  dir.write("two.7z",
            packArchive(Packer::kSevenZip, {{"NODELIST.352", "a"}, {"NODEDIFF.352", kDiff}}));
  EXPECT_EQ(failureOf("two.7z"),
            "two.7z holds more than one node list or difference file, so quillbrn cannot tell "
            "which to use; its files: NODELIST.352, NODEDIFF.352; unpack the one you mean and "
            "give quillbrn that file");
}

TEST(ArchiveReaderTest, NamesAFormatItCannotReadAndWhatToDo) {
  ScratchDirectory dir;
  // An ARC member header: marker, method 2 (stored), a NUL-ended name.
  std::string arc = std::string("\x1a\x02NODEDIFF.359\0", 15) + std::string(14, '\0') + kDiff;
  dir.write("NODEDIFF.A59", arc);
  EXPECT_EQ(failureOf("NODEDIFF.A59"),
            "NODEDIFF.A59 is packed with ARC, which quillbrn cannot read; unpack it first and "
            "give quillbrn the node list or difference file inside");
  dir.write("NODEDIFF.J59", std::string("\x60\xEA\x29\x00", 4) + std::string(60, 'x'));
  EXPECT_THAT(failureOf("NODEDIFF.J59"), StartsWith("NODEDIFF.J59 is packed with ARJ,"));
  // A ZIP packed by a method libarchive lacks (7, reserved) is not damaged.
  std::string zip = packArchive(Packer::kZipStored, {{"NODEDIFF.359", kDiff}});
  zip[8] = 7;
  zip[zip.find("PK\x01\x02") + 10] = 7;
  dir.write("NODEDIFF.Z59", zip);
  std::string failure = failureOf("NODEDIFF.Z59");
  EXPECT_THAT(failure, StartsWith("NODEDIFF.Z59: the ZIP archive uses something quillbrn cannot "
                                  "read ("));
  EXPECT_THAT(failure, EndsWith("); unpack it first and give quillbrn the file inside"));
}

TEST(ArchiveReaderTest, RefusesADamagedArchiveWhole) {
  ScratchDirectory dir;
  std::string list = std::string(kDiff) + std::string(3000, ';');
  std::string zip = packArchive(Packer::kZip, {{"NODEDIFF.359", list}});
  std::string stored = packArchive(Packer::kZipStored, {{"NODEDIFF.359", list}});
  std::string badCrc = stored;
  badCrc[badCrc.find("Day number 352")] = 'd';
  std::string sevenZip = packArchive(Packer::kSevenZip, {{"NODEDIFF.359", list}});
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
  } rows[] = {
      {"cut in the data", zip.substr(0, zip.size() / 2), "ZIP"},
      {"cut in the header", zip.substr(0, 20), "ZIP"},
      {"bad CRC", badCrc, "ZIP"},
      {"7-Zip cut short", sevenZip.substr(0, sevenZip.size() - 40), "7-Zip"},
  };
  for (const auto& row : rows) {
    dir.write("NODEDIFF.Z59", row.bytes);
    std::string failure = failureOf("NODEDIFF.Z59");
    EXPECT_THAT(failure, StartsWith(std::string("NODEDIFF.Z59: the ") + row.format +
                                    " archive is damaged or cut short ("))
        << row.name;
    EXPECT_THAT(failure, EndsWith("); nothing in it is used")) << row.name;
  }
}

TEST(ArchiveReaderTest, RefusesAMemberBeyondAnyNodeList) {
  ScratchDirectory dir;
  std::string zeros(4 << 20, '\0');
  dir.write("bomb.zip", packArchive(Packer::kZip, {{"NODELIST.001", zeros}}));
  EXPECT_EQ(failureOf("bomb.zip"),
            "bomb.zip(NODELIST.001) would unpack to more than 100 times the archive's size, "
            "which no node list does; it is not unpacked");
  // 7-Zip states the size in its header: refused before any is unpacked.
  dir.write("bomb.7z", packArchive(Packer::kSevenZip, {{"NODELIST.001", zeros}}));
  EXPECT_EQ(failureOf("bomb.7z"),
            "bomb.7z(NODELIST.001) would unpack to more than 100 times the archive's size, "
            "which no node list does; it is not unpacked");
  // A large archive may unpack to many times 1 MB, but never past the cap.
  std::mt19937 random(7);
  std::string noise(kMaxMemberBytes / kMaxMemberRatio + 4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  dir.write("big.zip",
            packArchive(Packer::kZip, {{"NOISE.BIN", noise},
                                       {"NODELIST.001", zeros + zeros + zeros + zeros + zeros +
                                                            zeros + zeros + zeros + zeros}}));
  EXPECT_EQ(failureOf("big.zip"),
            "big.zip(NODELIST.001) would unpack to more than 32 MB, which no node list does; it "
            "is not unpacked");
  // Within both bounds a list many times the floor unpacks.
  std::string list(3 << 20, ';');
  dir.write("fine.zip", packArchive(Packer::kZip, {{"NOISE.BIN", noise}, {"NODELIST.001", list}}));
  EXPECT_EQ(readListFile("fine.zip").contents, list);
}

}  // namespace
}  // namespace hrmd::quillbrn

namespace hrmd::quillbrn {
namespace {

using namespace hrmd::testing;

TEST(QuillbrnArchiveTest, TakesAnArchiveWhereverItTakesAList) {
  ScratchDirectory dir;
  dir.write("NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", weekList(0)}}));
  dir.write("NODEDIFF.759", packArchive(Packer::kSevenZip, {{"NODEDIFF.359", weekDiff(1)}}));
  Outcome run = quillbrn({"NODELIST.Z52"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out, "quillbrn: 3 records written to HRMD.DAT; none skipped; no fields cut\n");
  run = quillbrn({"--diff", "NODEDIFF.759", "NODELIST.Z52"});
  EXPECT_EQ(run.status, kExitBuilt) << run.err;
  EXPECT_EQ(run.out,
            "quillbrn: NODELIST.359 written from NODELIST.Z52(NODELIST.352) and "
            "NODEDIFF.759(NODEDIFF.359) (checksum " +
                statedSum(weekList(1)) +
                " correct)\n"
                "quillbrn: 4 records written to HRMD.DAT; none skipped; no fields cut\n");
  EXPECT_EQ(dir.read("NODELIST.359"), weekList(1));
  // Lines of a member are named by archive and member.
  std::string bad = weekList(0);
  bad.replace(bad.find("Host"), 4, "Hots");
  dir.write("NODELIST.Z52", packArchive(Packer::kZip, {{"NODELIST.352", bad}}));
  run = quillbrn({"-o", "/nonexistent", "NODELIST.Z52"});
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "quillbrn: warning: checksum mismatch: the first line of NODELIST.Z52(NODELIST.352) "
            "states " +
                statedSum(bad) + " but the list's checksum is " +
                checksumText(checkNodeList(bad).computed) +
                "; the list may have been edited or damaged");
  EXPECT_NE(run.err.find("quillbrn: NODELIST.Z52(NODELIST.352):3: unknown keyword 'Hots'\n"),
            std::string::npos)
      << run.err;
}

TEST(QuillbrnArchiveTest, AnArchiveItCannotUseBuildsNothing) {
  ScratchDirectory dir;
  std::string zip = packArchive(Packer::kZip, {{"NODELIST.352", weekList(0)}});
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"ARC", std::string("\x1a\x02NODELIST.352\0", 15) + std::string(14, '\0') + weekList(0)},
      {"cut short", zip.substr(0, zip.size() - 30)},
      {"no list", packArchive(Packer::kZip, {{"README.TXT", weekList(0)}})},
  };
  for (const auto& row : rows) {
    dir.write("NODELIST.Z52", row.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"NODELIST.Z52"},
          std::vector<std::string>{"--diff", "NODELIST.Z52", "NODELIST.Z52"}}) {
      Outcome run = quillbrn(args);
      EXPECT_EQ(run.status, kExitBuildFailed) << row.name;
      EXPECT_EQ(run.out, "") << row.name;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << row.name << run.err;
      EXPECT_THAT(run.err, StartsWith("quillbrn: NODELIST.Z52")) << row.name;
      EXPECT_FALSE(std::filesystem::exists("HRMD.DAT")) << row.name;
      EXPECT_FALSE(std::filesystem::exists("NODELIST.352")) << row.name;
    }
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
