#include "nodedb/sort_key.h"

#include <gtest/gtest.h>

namespace hrmd {
namespace {

TEST(SortKey, SearchTextForFoldsOnlyTheEntriesOfKeysThatFoldThem) {
  EXPECT_EQ(searchTextFor(SortKey::kCity, "dal"), "DAL");
  EXPECT_EQ(searchTextFor(SortKey::kNet, "1a"), "1a");
  EXPECT_EQ(searchTextFor(SortKey::kNode, "0b"), "0b");
  EXPECT_EQ(searchTextFor(SortKey::kSysop, "smi"), "SMI");
}

}  // namespace
}  // namespace hrmd
