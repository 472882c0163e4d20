#include "nodedb/sort_key.h"

namespace hrmd {

namespace {

// Row n - 1 is key number n, in the order of the main menu's choices.
constexpr std::array<SortKeyInfo, kKeyCount> kSortKeys = {{
    {SortKey::kNet, "NET", kKeyNames[1], 1, 3},
    {SortKey::kNode, "NODE", kKeyNames[2], 2, 3},
    {SortKey::kPhone, "PHONE", kKeyNames[3], 3, 1},
    {SortKey::kBaud, "BAUD", kKeyNames[4], 4, 1},
    {SortKey::kCity, "CITY", kKeyNames[5], 5, 1},
    {SortKey::kBbs, "BBS", kKeyNames[6], 6, 1},
    {SortKey::kSysop, "SYSOP", kKeyNames[7], 8, 1},
}};

}  // namespace

const SortKeyInfo& sortKeyInfo(SortKey key) {
  return kSortKeys[keyNumber(key) - 1];
}

std::string groupFileName(SortKey key) {
  return "HM" + std::string(sortKeyInfo(key).keyString) + ".ALF";
}

std::string positionFileName(SortKey key) {
  return std::string(sortKeyInfo(key).keyString) + ".NDX";
}

}  // namespace hrmd
