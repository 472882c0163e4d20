#include <gtest/gtest.h>

#include "text/base_name.h"
#include "text/case_folding.h"
#include "text/control_characters.h"

namespace hrmd {
namespace {

TEST(CaseFolding, FoldsOnlyTheLettersAToZ) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"dallas", "DALLAS"}, {"Dal las", "DAL LAS"},     {"az`{@[", "AZ`{@["},
      {"999-5", "999-5"},   {"\x82t\xe9", "\x82T\xe9"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foldUpper(c.in), c.out) << c.in;
  EXPECT_TRUE(equalFolded("NodeList.Z52", "NODELIST.z52"));
  EXPECT_FALSE(equalFolded("NODELIST", "NODELIST."));
  EXPECT_FALSE(equalFolded("\xe9", "\xc9"));  // code page 437 letters keep their case
}

TEST(ControlCharacters, AreTakenOutAndCleanTextTrimsBlanks) {
  EXPECT_EQ(withoutControlCharacters("A\x1b[2Jb\x7f\tc\r\n"), "A[2Jbc");
  EXPECT_EQ(withoutControlCharacters("\xff\x80 kept"), "\xff\x80 kept");
  EXPECT_EQ(cleanText("  Ann\x07 Caller \r"), "Ann Caller");
  EXPECT_EQ(cleanText(" \t \x01"), "");
}

TEST(BaseName, IsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(baseName("/sbbs/node1/DOOR.SYS"), "DOOR.SYS");
  EXPECT_EQ(baseName("DOOR.SYS"), "DOOR.SYS");
  EXPECT_EQ(baseName("dir/"), "");
  EXPECT_EQ(baseName("LISTS\\NODELIST.052"), "LISTS\\NODELIST.052");
  EXPECT_EQ(baseName("LISTS\\NODELIST.052", true), "NODELIST.052");
}

}  // namespace
}  // namespace hrmd
