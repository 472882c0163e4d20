#include "session/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/sort_key.h"
#include "screens/exit_question.h"
#include "screens/help.h"

namespace hrmd {

namespace {

// The option lines for A to I, 29 characters each; J is built from the BBS
// name.
constexpr std::array<std::string_view, 9> kOptionLines = {
    "(A) Sort By Net              ", "(B) Sort By Node             ",
    "(C) Sort By Phone Number     ", "(D) Sort By Baud Rate        ",
    "(E) Sort By City             ", "(F) Sort By BBS Name         ",
    "(G) Sort By Sysops' Last Name", "(H) Harrowmeldine Door Help  ",
    "(I) Turn Color ON/OFF        "};
constexpr std::string_view kPresents = " presents";
constexpr std::string_view kReturnTo = "(J) Return to ";
constexpr int kHelpChoice = 8;
constexpr int kColourChoice = 9;
constexpr int kExitChoice = 10;

void drawMainMenu(Door& door) {
  DoorSession& session = door.session;
  door.passLocation(location::kMainMenu);
  const int nameLength = static_cast<int>(session.bbsName.size());
  const int titleIndent = handIndent(nameLength + static_cast<int>(kPresents.size()));
  const int lastLineLength = nameLength + static_cast<int>(kReturnTo.size());
  // Short names would pull the options left of the title: they stay at 25.
  const int optionIndent = lastLineLength < 30 ? 25 : handIndent(lastLineLength);

  door.clearScreen();
  write(door, 5, spaces(titleIndent) + session.bbsName);
  printParagraph(door, 3, kPresents);
  printCentredParagraph(door, 7, "The Harrowmeldine Door ");
  for (std::string_view line : kOptionLines) {
    printLine(door, 7, spaces(optionIndent) + std::string(line));
  }
  write(door, 7, spaces(optionIndent) + std::string(kReturnTo));
  printParagraph(door, 5, session.bbsName);
  printCentredParagraph(door, 7, "Press Choice  (A to J) ");
  session.centreNext = 1;
  write(door, 7,
        "(" + session.callerName + ", you have " + bareForm(session.minutesLeft) +
            " minutes remaining)");
  beginInputWait(door);
}

// "A" to "J" and "a" to "j" give 1 to 10; every other key a number outside.
int choiceNumber(const std::string& keyText) {
  if (keyText.empty()) return 0;
  int code = static_cast<unsigned char>(keyText[0]);
  if (code > 90) code -= 32;
  return code - 64;
}

}  // namespace

Place mainMenu(Door& door) {
  drawMainMenu(door);
  for (;;) {
    pollForKey(door);
    const int choice = choiceNumber(door.session.keyText);
    if (choice >= 1 && choice <= kKeyCount) return Place::keyMenu(sortKeyFromNumber(choice));
    switch (choice) {
      case kHelpChoice:
        showHelp(door);
        return Place::mainMenu();
      case kColourChoice:
        toggleColour(door.session);
        return Place::mainMenu();
      case kExitChoice:
        // The good-bye, or this menu drawn anew.
        return confirmExit(door) == ExitAnswer::kLeave ? Place::goodbye() : Place::mainMenu();
      default:
        idleCheck(door);  // refused keys are ignored without a word
    }
  }
}

}  // namespace hrmd
