#include "text/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hrmd {
namespace {

TEST(Trimmed, TakesTheBlanksOffBothEnds) {
  const struct {
    const char* text;
    const char* blanks;
    const char* out;
  } cases[] = {
      {"  ITN:2323\t", " \t", "ITN:2323"},
      {"a b", " \t", "a b"},
      {" \t ", " \t", ""},
      {"", " \t", ""},
      {"_9600 _", " \t_", "9600"},
      {"_9600_", " \t", "_9600_"},
      {"\r\nx\r", " \t", "\r\nx\r"},  // only the blanks given
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimmed(c.text, c.blanks), c.out) << '"' << c.text << '"';
  }
  EXPECT_EQ(trimmed("\t Dallas "), "Dallas");  // spaces and tabs unless told
}

TEST(Split, GivesEveryPartBetweenTheSeparators) {
  const struct {
    const char* text;
    char separator;
    std::vector<std::string_view> parts;
  } cases[] = {
      {"bbs.example.com", '.', {"bbs", "example", "com"}},
      {"a..b", '.', {"a", "", "b"}},
      {".a.", '.', {"", "a", ""}},
      {"", '.', {""}},
      {"no separator", '.', {"no separator"}},
      {"1:2", ':', {"1", "2"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split(c.text, c.separator), c.parts) << '"' << c.text << '"';
}

}  // namespace
}  // namespace hrmd
