#include "text/escape_sequences.h"

#include <gtest/gtest.h>

namespace hrmd {
namespace {

TEST(WithoutEscapes, LeavesTheTextAndNoneOfItsSequences) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"plain text", "plain text"},
      {"\x1b[1;33mDallas\x1b[0m", "Dallas"},
      {"\x1b[2J\x1b[HTop", "Top"},
      {"a\x1b"
       "7b\x1b"
       "8c",
       "abc"},                        // ESC and one character
      {"\x1b[?25lhidden", "hidden"},  // private parameters
      {"\x1b[@x", "x"},               // the lowest final byte
      {"\x1b[~x", "x"},               // the highest
      {"cut \x1b[1;3", "cut "},       // a sequence cut off
      {"cut \x1b", "cut "},
      {"\xb3 box \xc4", "\xb3 box \xc4"},  // code page 437 stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutEscapes(c.text), c.plain) << c.plain;
}

}  // namespace
}  // namespace hrmd
