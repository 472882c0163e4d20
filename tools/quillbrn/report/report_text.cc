#include "quillbrn/report/report_text.h"

#include <cstdio>

#include "text/control_characters.h"

namespace hrmd::quillbrn {

namespace {

// The length of the well-formed UTF-8 sequence of a character above 127 at
// the start of `text`, 0 when there is none there (Unicode's table of
// well-formed sequences: no overlong form, no surrogate, nothing past
// U+10FFFF).
size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// Bytes 128 to 159: the C1 controls of an 8-bit terminal, where 0x9b is
// CSI, as ESC [ is.
bool isC1Byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0x9f;
}

void addEscaped(std::string& out, char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
  out += escaped;
}

}  // namespace

std::string quoted(std::string_view text, size_t shown) {
  const std::string_view part = text.substr(0, shown);
  std::string out = "'";
  for (size_t i = 0; i < part.size();) {
    const char c = part[i];
    const size_t sequence = utf8SequenceLength(part.substr(i));
    if (sequence > 0) {
      // A UTF-8 terminal takes U+0080 to U+009F (C2 80 to C2 9F) for the
      // C1 controls themselves; any other character stays as it is.
      const bool c1 =
          sequence == 2 && static_cast<unsigned char>(c) == 0xc2 && isC1Byte(part[i + 1]);
      for (size_t k = 0; k < sequence; ++k) {
        if (c1) {
          addEscaped(out, part[i + k]);
        } else {
          out += part[i + k];
        }
      }
      i += sequence;
      continue;
    }
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (isControlCharacter(c) || isC1Byte(c)) {
      // A byte 128 to 159 outside UTF-8 (a code page 437 letter of a node
      // list, say) would be a C1 control to an 8-bit terminal.
      addEscaped(out, c);
    } else {
      out += c;
    }
    ++i;
  }
  if (text.size() > shown) out += "...";
  return out + "'";
}

std::string shownName(const std::string& name) {
  const std::string inQuotes = quoted(name, name.size());
  return inQuotes.substr(1, inQuotes.size() - 2);
}

std::string listedWithMore(const std::vector<std::string>& items, size_t shown) {
  std::string text;
  for (size_t i = 0; i < items.size() && i < shown; ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  if (items.size() > shown) text += ", and " + std::to_string(items.size() - shown) + " more";
  return text;
}

}  // namespace hrmd::quillbrn
