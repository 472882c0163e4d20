#include "quillbrn/intake/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;

// The real disk, which these tests write on.
PosixDisk disk;
using hrmd::testing::ScratchDirectory;

std::string failureOf(const std::string& path, Links links, size_t largest = kMaxListFileBytes) {
  try {
    readFile(disk, path, largest, links);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

// A file is read into one buffer of its size; these are the edges of that:
// a file larger than one read, a bound of exactly its size, an empty file,
// and the first bytes of each.
TEST(ReadFileTest, ReadsTheWholeFileOrItsFirstBytes) {
  ScratchDirectory dir;
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i) + ",";
  dir.write("big", big);
  dir.write("empty", "");
  const struct {
    const char* why;
    std::string read;
    std::string expected;
  } rows[] = {
      {"whole", readFile(disk, "big", kMaxListFileBytes, Links::kRefuse), big},
      {"a bound of exactly its size", readFile(disk, "big", big.size(), Links::kRefuse), big},
      {"its first bytes", readFileHead(disk, "big", 4096, Links::kRefuse), big.substr(0, 4096)},
      {"a head of exactly its size", readFileHead(disk, "big", big.size(), Links::kRefuse), big},
      {"a head a byte past its size", readFileHead(disk, "big", big.size() + 1, Links::kRefuse),
       big},
      {"a head of no bytes", readFileHead(disk, "big", 0, Links::kRefuse), ""},
      {"an empty file", readFile(disk, "empty", kMaxListFileBytes, Links::kRefuse), ""},
      {"the head of an empty file", readFileHead(disk, "empty", 10, Links::kRefuse), ""},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(row.read == row.expected) << row.why << ": " << row.read.size() << " bytes";
  }
}

// Nothing but a regular file is read, and nothing waits on what is not
// one: a FIFO no one writes would hold an open for ever.
TEST(ReadFileTest, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo("NODELIST.009", 0644), 0);
  dir.write("LIST", "a list");
  fs::create_symlink("LIST", "LINK");
  fs::create_symlink("NODELIST.009", "LINK-TO-FIFO");
  fs::create_directory("lists");
  const struct {
    const char* path;
    Links links;
    const char* failure;
  } rows[] = {
      {"NODELIST.009", Links::kFollow,
       "cannot read NODELIST.009: it is a FIFO, not a regular file"},
      {"LINK-TO-FIFO", Links::kFollow,
       "cannot read LINK-TO-FIFO: it is a FIFO, not a regular file"},
      {"/dev/zero", Links::kFollow,
       "cannot read /dev/zero: it is a character device, not a regular file"},
      {"lists", Links::kFollow, "cannot read lists: Is a directory"},
      {"LINK", Links::kRefuse, "cannot read LINK: it is a symbolic link, not a regular file"},
      {"missing", Links::kRefuse, "cannot read missing: No such file or directory"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failureOf(row.path, row.links), row.failure) << row.path;
  }
  EXPECT_EQ(readFile(disk, "LINK", kMaxListFileBytes, Links::kFollow), "a list");
  EXPECT_EQ(readFileHead(disk, "LIST", 3, Links::kRefuse), "a l");
  EXPECT_EQ(readFileHead(disk, "LIST", 100, Links::kRefuse), "a list");
  EXPECT_EQ(readFileIfPresent(disk, "missing", 100, Links::kRefuse), std::nullopt);
  EXPECT_EQ(readFileIfPresent(disk, "LIST", 100, Links::kRefuse), "a list");
  EXPECT_THROW(readFileIfPresent(disk, "NODELIST.009", 100, Links::kRefuse), BuildError);
}

// A file is measured before any of it is read: a huge one costs nothing.
TEST(ReadFileTest, RefusesAFileLargerThanTheBoundUnread) {
  ScratchDirectory dir;
  dir.write("NODELIST.Z50", "");
  fs::resize_file("NODELIST.Z50", kMaxListFileBytes + 1);  // sparse: no disk used
  EXPECT_EQ(failureOf("NODELIST.Z50", Links::kRefuse),
            "NODELIST.Z50 is larger than 184 MB, which no node list or difference file is; it "
            "is not read");
  fs::resize_file("NODELIST.Z50", kMaxListFileBytes);
  EXPECT_EQ(readFile(disk, "NODELIST.Z50", kMaxListFileBytes, Links::kRefuse).size(),
            kMaxListFileBytes);
  EXPECT_EQ(readFileHead(disk, "NODELIST.Z50", 10, Links::kRefuse), std::string(10, '\0'));
  dir.write("small", "12345");
  EXPECT_EQ(failureOf("small", Links::kRefuse, 4),
            "small is larger than 4 bytes, which no node list or difference file is; it is not "
            "read");
}

TEST(ReadFileTest, NamesAreShownWithTheirControlCharactersWrittenOut) {
  EXPECT_EQ(shownName("in/NODELIST.\x1b[2J\r\nquillbrn: forged\a"),
            "in/NODELIST.\\x1b[2J\\r\\x0aquillbrn: forged\\x07");
  ScratchDirectory dir;
  EXPECT_EQ(failureOf("NODELIST.\x1b[2J", Links::kRefuse),
            "cannot read NODELIST.\\x1b[2J: No such file or directory");
}

}  // namespace
}  // namespace hrmd::quillbrn
