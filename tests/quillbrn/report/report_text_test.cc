#include "quillbrn/report/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hrmd::quillbrn {
namespace {

TEST(QuotedTest, CutsShortAndWritesOutControlCharacters) {
  const struct {
    std::string text;
    size_t shown;
    const char* expected;
  } rows[] = {
      {"Point", 30, "'Point'"},
      {"", 30, "''"},
      {"12345", 5, "'12345'"},  // exactly the bound: nothing cut
      {"123456", 5, "'12345...'"},
      {"a\rb\tc", 30, "'a\\rb\\tc'"},
      {"\x1b[2J\x07\x7f", 30, "'\\x1b[2J\\x07\\x7f'"},
      {std::string("a\0b", 3), 30, "'a\\x00b'"},
      {"K\x94ln", 30, "'K\x94ln'"},            // code page 437 letters stay
      {"\x07\x07\x07", 2, "'\\x07\\x07...'"},  // cut before it is written out
  };
  for (const auto& row : rows) EXPECT_EQ(quoted(row.text, row.shown), row.expected) << row.expected;
}

TEST(ListedWithMoreTest, NamesTheFirstFewAndCountsTheRest) {
  const struct {
    std::vector<std::string> items;
    const char* expected;
  } rows[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B", "C"}, "A, B, C"},  // exactly the bound
      {{"A", "B", "C", "D"}, "A, B, C, and 1 more"},
      {{"A", "B", "C", "D", "E", "F"}, "A, B, C, and 3 more"},
  };
  for (const auto& row : rows) EXPECT_EQ(listedWithMore(row.items, 3), row.expected);
}

}  // namespace
}  // namespace hrmd::quillbrn
