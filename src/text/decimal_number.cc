#include "text/decimal_number.h"

#include <algorithm>

namespace hrmd {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitCount(int n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

}  // namespace

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// The width is the largest's own, so a value padded with zeros past the width
// of its field reads as no number, as it did when each reader cut the text to
// its width first. Within that width the value cannot overflow an int.
std::optional<int> readDecimal(std::string_view text, int largest) {
  if (!allDigits(text) || text.size() > static_cast<size_t>(digitCount(largest))) {
    return std::nullopt;
  }
  long value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value > largest) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace hrmd
