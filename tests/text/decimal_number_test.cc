#include "text/decimal_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace hrmd {
namespace {

TEST(AllDigits, IsOneOrMoreOfZeroToNineAlone) {
  const struct {
    const char* text;
    bool digits;
  } cases[] = {
      {"0", true},   {"2323", true}, {"007", true},   {"", false},    {" 1", false},
      {"1 ", false}, {"+1", false},  {"-1", false},   {"1a", false},  {"\xb9", false},
      {"/", false},  {":", false},   {"12.5", false}, {"1e3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(allDigits(c.text), c.digits) << '"' << c.text << '"';
}

// A port's field is five digits wide and holds at most 65535; a --keep
// count is three digits wide: the width is the largest value's.
TEST(ReadDecimal, ReadsDigitsUpToTheLargestAndItsWidth) {
  const struct {
    const char* text;
    int largest;
    std::optional<int> value;
  } cases[] = {
      {"2323", 65535, 2323},
      {"65535", 65535, 65535},
      {"00080", 65535, 80},
      {"0", 65535, 0},
      {"65536", 65535, std::nullopt},
      {"000080", 65535, std::nullopt},  // wider than the field
      {"99999999999", 65535, std::nullopt},
      {"99999999999999999999999", 65535, std::nullopt},  // would overflow 64 bits
      {"", 65535, std::nullopt},
      {"+23", 65535, std::nullopt},
      {"-1", 65535, std::nullopt},
      {" 23", 65535, std::nullopt},
      {"23 ", 65535, std::nullopt},
      {"2x3", 65535, std::nullopt},
      {"999", 999, 999},
      {"1000", 999, std::nullopt},
      {"0001", 999, std::nullopt},
      {"2147483647", INT_MAX, INT_MAX},
      {"2147483648", INT_MAX, std::nullopt},
      {"9999999999", INT_MAX, std::nullopt},
      {"0", 0, 0},
      {"1", 0, std::nullopt},
      {"00", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readDecimal(c.text, c.largest), c.value) << '"' << c.text << "\" up to " << c.largest;
  }
}

}  // namespace
}  // namespace hrmd
