#include "search/notices.h"

#include <string>

#include "door/line_routines.h"
#include "errors/locations.h"
#include "text/control_characters.h"

namespace hrmd {

void showKeyBanner(Door& door, SortKey key, int recordCount) {
  door.passLocation(location::kKeyMenu);
  door.clearScreen();
  door.writeLine();  // whatever is pending; nothing, so one empty line
  // The banner sets no colour: it inherits the previous screen's.
  printCentredParagraph(door, kSameColour,
                        "( Harrowmeldine - By " + std::string(sortKeyInfo(key).displayName) + " )");
  write(door, 5, spaces(25) + "Total Records in database:");
  printParagraph(door, 7, signedForm(recordCount));
}

void showPartialEntriesNotice(Door& door) {
  printCentredParagraph(door, 2, "Partial entries are acceptable!");
  write(door, 2, spaces(19) + "See ");
  write(door, 7, "Harrowmeldine's Help");
  printParagraph(door, 2, " for more details!");
}

void showEntryTemplate(Door& door, SortKey key, const Layout& layout) {
  const int width = layout.entryTemplateWidth(key);
  // Both indents lose the same half, so the entry starts under the first dash.
  write(door, 7, spaces(handIndent(39, width)) + "(");
  write(door, 5, std::string(width, '-'));
  printLine(door, 7, ")");
  write(door, 7, spaces(handIndent(40, width)));
}

void showWorkingNotice(Door& door) {
  door.passLocation(location::kWorkingNotice);
  // Ends the line the cursor is on (the typed text, or the line below the
  // menu's prompt), then one empty line.
  printParagraph(door);
  write(door, 7, spaces(29) + "Working!");
  printLine(door, 1, " Please Wait!");
}

void showNoMatchNotice(Door& door, std::string_view searchText) {
  door.passLocation(location::kNoMatchNotice);
  door.writeLine();  // one empty line below the "Working!" line
  const int length = static_cast<int>(searchText.size());
  write(door, 1, spaces(handIndent(27, length)) + "There are no matches for ");
  door.session.alertNext = 1;
  // The text goes back to the caller's terminal: a control character in it
  // shows as '?', as one in a board's field does.
  std::string shown(searchText);
  for (char& c : shown) {
    if (isControlCharacter(c)) c = '?';
  }
  printParagraph(door, 7, shown);
  door.waitForKey();
}

}  // namespace hrmd
