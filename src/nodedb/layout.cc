#include "nodedb/layout.h"

#include <algorithm>

#include "text/decimal_number.h"

namespace hrmd {

std::string Layout::groupFileName(SortKey key) const {
  return std::string(groupPrefix) + std::string(sortKeyInfo(key).keyString) +
         std::string(groupSuffix);
}

std::string Layout::positionFileName(SortKey key) const {
  return std::string(sortKeyInfo(key).keyString) + std::string(positionSuffix);
}

int Layout::keyPartLength(SortKey key) const {
  const SortKeyInfo& info = sortKeyInfo(key);
  return info.keyPartLength == 1 ? 1 : fieldWidths[info.fieldSearched];
}

namespace {

// The number a caller typed for NET or NODE in a layout of whole numbers:
// 1 to the field's width of digits, the blanks around them left out (the
// echo does not show them); empty for anything else.
std::string_view typedNumber(const Layout& layout, SortKey key, std::string_view typed) {
  const bool number = key == SortKey::kNet || key == SortKey::kNode;
  if (!layout.numbersWhole || !number) return {};
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::string_view digits = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  const int width = layout.fieldWidths[sortKeyInfo(key).fieldSearched];
  if (static_cast<int>(digits.size()) > width || !allDigits(digits)) return {};
  return digits;
}

}  // namespace

std::string Layout::searchTextFor(SortKey key, std::string_view typed) const {
  const std::string_view number = typedNumber(*this, key, typed);
  if (!number.empty()) {
    const size_t width = static_cast<size_t>(fieldWidths[sortKeyInfo(key).fieldSearched]);
    return std::string(width - number.size(), '0') + std::string(number);
  }
  return hrmd::searchTextFor(key, typed);
}

std::string Layout::noticeTextFor(SortKey key, std::string_view typed) const {
  const std::string_view number = typedNumber(*this, key, typed);
  if (!number.empty()) return std::string(number);
  return hrmd::searchTextFor(key, typed);
}

const Layout& layoutHeld(const std::function<bool(std::string_view name)>& isThere) {
  return isThere(kWideLayout.dataFileName) ? kWideLayout : kClassicLayout;
}

// Written in place, the digits from the last over the fill: a build writes
// three or four of these a record, and a formatted print of each once cost
// a tenth of it.
void appendNumberField(std::string& out, long n, int width, char fill) {
  const size_t at = out.size();
  out.append(static_cast<size_t>(width), fill);
  if (n >= 0) {
    char* const first = out.data() + at;
    char* digit = out.data() + out.size();
    auto rest = static_cast<unsigned long>(n);
    while (digit != first) {
      *--digit = static_cast<char>('0' + rest % 10);
      rest /= 10;
      if (rest == 0) return;
    }
  }
  // Too long for the field, or below 0: as std::to_string writes it, the
  // fill in front up to the width.
  out.resize(at);
  const std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), fill);
  out += digits;
}

std::string wholeNumberField(long n, int width) {
  std::string field;
  appendNumberField(field, n, width);
  return field;
}

std::string numberShown(std::string_view field) {
  const bool digits = !field.empty() && allDigits(field);
  if (digits) {
    const size_t first = field.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(field.substr(first));
  }
  const size_t end = field.find_last_not_of(' ');
  return end == std::string_view::npos ? "" : std::string(field.substr(0, end + 1));
}

}  // namespace hrmd
