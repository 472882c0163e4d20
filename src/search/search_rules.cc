#include "search/search_rules.h"

#include <array>

namespace hrmd {

namespace {

// Indexed by key number (entry 0 unused). The PHONE and BAUD prompts end in
// a space. Longest entries are not the field widths: CITY allows 14 and BBS
// 22: entries longer than their field are taken, and never match.
constexpr std::array<SearchRules, kKeyCount + 1> kSearchRules = {{
    {},
    {"Type in desired Net, leave blank to exit, and Press (ENTER)", true, "", 3, false, 1, true,
     true},
    {"Type in desired Node, leave blank to exit, and Press (ENTER)", true, "", 3, false, 2, false,
     true},
    {"Type in desired Phone Number, leave blank to exit, and Press (ENTER) ", false,
     "Examples: 999-555-0187, 999-555, 999-5, 999, 9, etc.", 12, true, 3, true, false},
    {"Type in desired Baud Rate, leave blank to exit, and Press (ENTER) ", false,
     "Examples are: ' 12', ' 24', ' 48', ' 96', '144', '168', etc.", kFieldWidths[4], true, 4, true,
     true},
    {"Type in desired City, leave blank to exit, and Press (ENTER)", true, "", 14, true, 5, true,
     true},
    {"Type in desired BBS Name, leave blank to exit, and Press (ENTER)", true, "", 22, true, 6,
     true, true},
    {"Type in desired Sysops' Last Name, leave blank to exit, and Press (ENTER)", true, "", 18,
     true, 8, true, true},
}};

}  // namespace

const SearchRules& searchRules(SortKey key) {
  return kSearchRules[keyNumber(key)];
}

}  // namespace hrmd
