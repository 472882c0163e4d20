// A line cut into its fields: split at a separator, blanks trimmed.
#pragma once

#include <string_view>
#include <vector>

namespace hrmd {

// `text` without the leading and trailing characters of `blanks`; empty when
// it has nothing else. A view into `text`.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

// The parts of `text` between the separators, as views into it: "a..b"
// gives "a", "", "b"; an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace hrmd
