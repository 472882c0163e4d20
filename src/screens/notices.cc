#include "screens/notices.h"

#include <string>

#include "door/call_state.h"
#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/node_database.h"

namespace hrmd {

void showKeyBanner(CallState& state, SortKey key) {
  Door& door = state.door;
  door.passLocation(location::kKeyMenu);
  door.clearScreen();
  door.writeLine();  // whatever is pending; nothing, so one empty line
  // The banner sets no colour: it inherits the previous screen's.
  printCentredParagraph(door, kSameColour,
                        "( Harrowmeldine - By " + std::string(sortKeyInfo(key).displayName) + " )");
  write(door, 5, spaces(25) + "Total Records in database:");
  printParagraph(door, 7, signedForm(state.database.recordCount()));
}

void showPartialEntriesNotice(CallState& state) {
  Door& door = state.door;
  printCentredParagraph(door, 2, "Partial entries are acceptable!");
  write(door, 2, spaces(19) + "See ");
  write(door, 7, "Harrowmeldine's Help");
  printParagraph(door, 2, " for more details!");
}

void showEntryTemplate(CallState& state, SortKey key) {
  Door& door = state.door;
  const int width = kFieldWidths[keyNumber(key)];
  // Both indents lose the same half, so the entry starts under the first dash.
  write(door, 7, spaces(handIndent(39, width)) + "(");
  write(door, 5, std::string(width, '-'));
  writeLine(door, 7, ")");
  write(door, 7, spaces(handIndent(40, width)));
}

void showNoMatchNotice(CallState& state, std::string_view searchText) {
  Door& door = state.door;
  door.passLocation(location::kNoMatchNotice);
  door.writeLine();  // one empty line below the "Working!" line
  const int length = static_cast<int>(searchText.size());
  write(door, 1, spaces(handIndent(27, length)) + "There are no matches for ");
  door.session.alertNext = 1;
  printParagraph(door, 7, searchText);
  door.waitForKey();
}

}  // namespace hrmd
