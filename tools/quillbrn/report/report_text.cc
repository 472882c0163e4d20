#include "quillbrn/report/report_text.h"

#include <cstdio>

#include "text/control_characters.h"

namespace hrmd::quillbrn {

std::string quoted(std::string_view text, size_t shown) {
  std::string out = "'";
  for (char c : text.substr(0, shown)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (isControlCharacter(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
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
