#include "text/control_characters.h"

namespace hrmd {

std::string withoutControlCharacters(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (!isControlCharacter(c)) text += c;
  }
  return text;
}

std::string cleanText(std::string_view raw) {
  const std::string text = withoutControlCharacters(raw);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace hrmd
