#include "quillbrn/intake/list_recognition.h"

#include "quillbrn/intake/list_lines.h"
#include "text/base_name.h"
#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

constexpr std::string_view kDayNumber = "DAY NUMBER";

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Networks write the header their own way (";A  Nodelist for ...", ";A
// tqwnet Nodelist for ..."), but every one states the day number FTS-5000
// numbers its files by; free text rarely does, after a semicolon, on its
// first line.
bool isListHeader(std::string_view firstLine) {
  if (firstLine.empty() || firstLine[0] != ';') return false;
  const std::string folded = foldUpper(firstLine);
  for (size_t at = folded.find(kDayNumber); at != std::string::npos;
       at = folded.find(kDayNumber, at + 1)) {
    size_t digit = at + kDayNumber.size();
    while (digit < folded.size() && folded[digit] == ' ') ++digit;
    if (digit > at + kDayNumber.size() && digit < folded.size() && isDigit(folded[digit])) {
      return true;
    }
  }
  return false;
}

bool isListMemberName(std::string_view name) {
  const std::string_view base = baseName(name, true);
  if (base.size() <= 9) return false;
  const std::string_view prefix = base.substr(0, 9);
  return equalFolded(prefix, "NODELIST.") || equalFolded(prefix, "NODEDIFF.");
}

bool isListOrDifference(std::string_view name, std::string_view start) {
  if (isListMemberName(name)) return true;
  std::string_view first;
  return ListLines(start).next(first) && isListHeader(first);
}

}  // namespace hrmd::quillbrn
