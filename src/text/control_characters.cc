#include "text/control_characters.h"

#include "text/fields.h"

namespace hrmd {

std::string withoutControlCharacters(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (!isControlCharacter(c)) text += c;
  }
  return text;
}

std::string cleanText(std::string_view raw) {
  // Tabs are control characters, gone already: spaces are the blanks left.
  return std::string(trimmed(withoutControlCharacters(raw), " "));
}

}  // namespace hrmd
