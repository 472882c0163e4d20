// Numbers written in decimal digits, as node lists, the database's files and
// command lines give them.
#pragma once

#include <optional>
#include <string_view>

namespace hrmd {

// Whether `text` is one or more of the digits 0 to 9, and nothing else.
bool allDigits(std::string_view text);

// The number `text` writes when it is digits alone (no sign, no blanks), no
// more of them than `largest` is written in, and no greater than it;
// nullopt otherwise, never an overflow. REQUIRES: largest >= 0.
std::optional<int> readDecimal(std::string_view text, int largest);

}  // namespace hrmd
