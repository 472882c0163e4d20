#include "text/escape_sequences.h"

namespace hrmd {

std::string withoutEscapes(std::string_view text) {
  constexpr char kEsc = '\x1b';
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEsc) {
      plain += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7e)) ++i;
    } else {
      ++i;
    }
  }
  return plain;
}

}  // namespace hrmd
