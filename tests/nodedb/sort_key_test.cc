#include "nodedb/sort_key.h"

#include <gtest/gtest.h>

namespace hrmd {
namespace {

TEST(SortKey, FoldUpperFoldsOnlyTheLettersAToZ) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"dallas", "DALLAS"}, {"Dal las", "DAL LAS"},     {"az`{@[", "AZ`{@["},
      {"999-5", "999-5"},   {"\x82t\xe9", "\x82T\xe9"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foldUpper(c.in), c.out) << c.in;
}

TEST(SortKey, SearchTextForFoldsOnlyTheEntriesOfKeysThatFoldThem) {
  EXPECT_EQ(searchTextFor(SortKey::kCity, "dal"), "DAL");
  EXPECT_EQ(searchTextFor(SortKey::kNet, "1a"), "1a");
  EXPECT_EQ(searchTextFor(SortKey::kNode, "0b"), "0b");
  EXPECT_EQ(searchTextFor(SortKey::kSysop, "smi"), "SMI");
}

}  // namespace
}  // namespace hrmd
