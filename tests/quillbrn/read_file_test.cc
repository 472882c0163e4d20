#include "quillbrn/read_file.h"

#include <gtest/gtest.h>

#include <string>

#include "quillbrn/build_error.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

using testing::Cwd;
using testing::ScratchDirectory;

// A file is read into one buffer of its size; these are the edges of that:
// the byte limit, an empty file, and files larger than one read.
TEST(ReadFileTest, ReadsTheWholeFileOrItsFirstBytes) {
  ScratchDirectory dir(Cwd::kKeep);
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i) + ",";
  dir.write("big", big);
  dir.write("empty", "");
  const struct {
    const char* why;
    const char* name;
    size_t limit;
    std::string expected;
  } rows[] = {
      {"whole", "big", SIZE_MAX, big},
      {"its first bytes", "big", 4096, big.substr(0, 4096)},
      {"a limit of exactly its size", "big", big.size(), big},
      {"a limit a byte past its size", "big", big.size() + 1, big},
      {"no bytes at all", "big", 0, ""},
      {"an empty file", "empty", SIZE_MAX, ""},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(readFile(dir.file(row.name), row.limit) == row.expected) << row.why;
  }
}

// A file that states no size (as /proc's do) is read to its end all the same.
TEST(ReadFileTest, ReadsAFileWithoutASizeToItsEnd) {
  const std::string status = readFile("/proc/self/status");
  EXPECT_EQ(status.rfind("Name:", 0), 0u) << status.substr(0, 40);
  EXPECT_NE(status.find("VmRSS:"), std::string::npos);
}

TEST(ReadFileTest, SaysWhyAFileCannotBeRead) {
  ScratchDirectory dir(Cwd::kKeep);
  const struct {
    std::string path;
    std::string message;
  } rows[] = {
      {dir.file("missing"), "cannot read " + dir.file("missing") + ": No such file or directory"},
      {dir.path().string(), "cannot read " + dir.path().string() + ": Is a directory"},
  };
  for (const auto& row : rows) {
    try {
      readFile(row.path);
      ADD_FAILURE() << row.path << " was read";
    } catch (const BuildError& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
