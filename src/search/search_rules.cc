#include "search/search_rules.h"

#include <array>

namespace hrmd {

namespace {

// Indexed by key number (entry 0 unused). The PHONE and BAUD prompts end in
// a space. Longest entries are not the field widths: CITY allows 14 and BBS
// 22: entries longer than their field are taken, and never match. BAUD's is
// its field's width.
constexpr std::array<SearchRules, kKeyCount + 1> kSearchRules = {{
    {},
    {.prompt = "Type in desired Net, leave blank to exit, and Press (ENTER)",
     .partialEntriesNotice = true,
     .exampleLine = "",
     .longestEntry = 3},
    {.prompt = "Type in desired Node, leave blank to exit, and Press (ENTER)",
     .partialEntriesNotice = true,
     .exampleLine = "",
     .longestEntry = 3},
    {.prompt = "Type in desired Phone Number, leave blank to exit, and Press (ENTER) ",
     .partialEntriesNotice = false,
     .exampleLine = "Examples: 999-555-0187, 999-555, 999-5, 999, 9, etc.",
     .longestEntry = 12},
    {.prompt = "Type in desired Baud Rate, leave blank to exit, and Press (ENTER) ",
     .partialEntriesNotice = false,
     .exampleLine = "Examples are: ' 12', ' 24', ' 48', ' 96', '144', '168', etc.",
     .longestEntry = 0},
    {.prompt = "Type in desired City, leave blank to exit, and Press (ENTER)",
     .partialEntriesNotice = true,
     .exampleLine = "",
     .longestEntry = 14},
    {.prompt = "Type in desired BBS Name, leave blank to exit, and Press (ENTER)",
     .partialEntriesNotice = true,
     .exampleLine = "",
     .longestEntry = 22},
    {.prompt = "Type in desired Sysops' Last Name, leave blank to exit, and Press (ENTER)",
     .partialEntriesNotice = true,
     .exampleLine = "",
     .longestEntry = 18},
}};

}  // namespace

const SearchRules& searchRules(SortKey key) {
  return kSearchRules[keyNumber(key)];
}

int longestEntry(const Layout& layout, SortKey key) {
  const int longest = searchRules(key).longestEntry;
  return layout.wide() || longest == 0 ? layout.entryTemplateWidth(key) : longest;
}

}  // namespace hrmd
