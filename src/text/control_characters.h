// Control characters in texts that come from outside (drop files, options,
// node lists) and end up on a caller's screen or in the sysop's log.
#pragma once

#include <string>
#include <string_view>

namespace hrmd {

// Bytes 0 to 31 and 127.
constexpr bool isControlCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// `raw` without its control characters.
std::string withoutControlCharacters(std::string_view raw);

// `raw` without its control characters and without leading and trailing
// blanks: drop-file and option texts end up on the caller's screen.
std::string cleanText(std::string_view raw);

}  // namespace hrmd
