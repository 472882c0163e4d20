#include "text/case_folding.h"

#include <algorithm>

namespace hrmd {

std::string foldUpper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = foldUpper(c);
  return folded;
}

bool equalFolded(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return foldUpper(x) == foldUpper(y); });
}

}  // namespace hrmd
