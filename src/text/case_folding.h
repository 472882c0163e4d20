// Case folding as the door and the builder do it everywhere: the letters a
// to z become A to Z and every other byte, accented letters included, stays.
#pragma once

#include <string>
#include <string_view>

namespace hrmd {

constexpr char foldUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string foldUpper(std::string_view text);

// Whether two texts are the same once folded.
bool equalFolded(std::string_view a, std::string_view b);

}  // namespace hrmd
