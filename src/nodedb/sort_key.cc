#include "nodedb/sort_key.h"

namespace hrmd {

namespace {

// Row n - 1 is key number n, in the order of the main menu's choices.
// NET's entry is taken as typed although its field is folded; NODE neither
// folds; SYSOP compares the hidden last name, field 8.
constexpr std::array<SortKeyInfo, kKeyCount> kSortKeys = {{
    {.key = SortKey::kNet,
     .keyString = "NET",
     .displayName = kKeyNames[1],
     .fieldSearched = 1,
     .keyPartLength = 3,
     .entryFolded = false,
     .fieldFolded = true,
     .earlyStop = true},
    {.key = SortKey::kNode,
     .keyString = "NODE",
     .displayName = kKeyNames[2],
     .fieldSearched = 2,
     .keyPartLength = 3,
     .entryFolded = false,
     .fieldFolded = false,
     .earlyStop = true},
    {.key = SortKey::kPhone,
     .keyString = "PHONE",
     .displayName = kKeyNames[3],
     .fieldSearched = 3,
     .keyPartLength = 1,
     .entryFolded = true,
     .fieldFolded = true,
     .earlyStop = false},
    {.key = SortKey::kBaud,
     .keyString = "BAUD",
     .displayName = kKeyNames[4],
     .fieldSearched = 4,
     .keyPartLength = 1,
     .entryFolded = true,
     .fieldFolded = true,
     .earlyStop = true},
    {.key = SortKey::kCity,
     .keyString = "CITY",
     .displayName = kKeyNames[5],
     .fieldSearched = 5,
     .keyPartLength = 1,
     .entryFolded = true,
     .fieldFolded = true,
     .earlyStop = true},
    {.key = SortKey::kBbs,
     .keyString = "BBS",
     .displayName = kKeyNames[6],
     .fieldSearched = 6,
     .keyPartLength = 1,
     .entryFolded = true,
     .fieldFolded = true,
     .earlyStop = true},
    {.key = SortKey::kSysop,
     .keyString = "SYSOP",
     .displayName = kKeyNames[7],
     .fieldSearched = 8,
     .keyPartLength = 1,
     .entryFolded = true,
     .fieldFolded = true,
     .earlyStop = true},
}};

}  // namespace

const SortKeyInfo& sortKeyInfo(SortKey key) {
  return kSortKeys[keyNumber(key) - 1];
}

std::string searchTextFor(SortKey key, std::string_view typed) {
  return sortKeyInfo(key).entryFolded ? foldUpper(typed) : std::string(typed);
}

}  // namespace hrmd
