#include "search/key_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "door/line_routines.h"
#include "door/waiting.h"
#include "screens/help.h"
#include "search/notices.h"

namespace hrmd {

namespace {

struct KeyMenuRow {
  std::string_view choiceTwo;  // the line for choice (2)
  int pad;                     // spaces before each common line: its length − 23
};

// Indexed by key number (entry 0 unused).
constexpr std::array<KeyMenuRow, kKeyCount + 1> kKeyMenus = {{
    {"", 0},
    {"(2)=Pick A Specific Net", 0},
    {"(2)=Pick A Specific Node", 1},
    {"(2)=Pick A Specific Phone Number", 9},
    {"(2)=Pick A Specific Baud Rate", 6},
    {"(2)=Pick A Specific City", 1},
    {"(2)=Pick A Specific BBS Name", 5},
    {"(2)=Pick A Specific Sysops' L.Name", 11},
}};

// The common lines are 23 characters, trailing spaces included.
constexpr std::string_view kListAllLine = "(1)=List All records   ";
constexpr std::string_view kHelpLine = "(3)=Harrowmeldine Help ";
constexpr std::string_view kMainMenuLine = "(4)=Return To Main Menu";

void drawKeyMenu(Door& door, SortKey key, int recordCount) {
  const KeyMenuRow& row = kKeyMenus[keyNumber(key)];
  showKeyBanner(door, key, recordCount);
  const std::string pad = spaces(row.pad);
  printCentredParagraph(door, 7, pad + std::string(kListAllLine));
  printCentredParagraph(door, 7, row.choiceTwo);
  printCentredParagraph(door, 7, pad + std::string(kHelpLine));
  printCentredParagraph(door, 7, pad + std::string(kMainMenuLine));
  printCentredLine(door, 2, "Press Choice (1 to 4)");
  beginInputWait(door);
}

// The leading decimal number of a key: 0 when it does not begin with a
// digit. Capped, so a long run of digits cannot overflow.
int leadingNumber(const std::string& text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 1000) break;
  }
  return value;
}

}  // namespace

Place showKeyMenu(Door& door, SortKey key, int recordCount) {
  drawKeyMenu(door, key, recordCount);
  for (;;) {
    pollForKey(door);
    switch (leadingNumber(door.session.keyText)) {
      case 1:
        return Place::listAll(key);
      case 2:
        return Place::searchEntry(key);
      case 3:
        showHelp(door);
        return Place::keyMenu(key);
      case 4:
        return Place::mainMenu();
      default:
        idleCheck(door);  // other keys change nothing on the screen
    }
  }
}

}  // namespace hrmd
