#include "search/search_entry.h"

#include <string>

#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "search/notices.h"
#include "search/record_search.h"
#include "search/search_rules.h"

namespace hrmd {

namespace {

// Backspace, space, backspace with the alert: the character before the
// cursor disappears.
void eraseLastTyped(Door& door) {
  door.session.outputText = "\b \b";
  door.session.alertNext = 1;
  door.write();
}

void drawEntryScreen(Door& door, SortKey key, int recordCount, const Layout& layout) {
  const SearchRules& rules = searchRules(key);
  showKeyBanner(door, key, recordCount);
  door.passLocation(location::kSearchEntry);
  if (rules.partialEntriesNotice) showPartialEntriesNotice(door);
  // The prompt sets no colour: 2 after the notice, 7 after the banner.
  printCentredParagraph(door, kSameColour, rules.prompt);
  if (!rules.exampleLine.empty()) printCentredParagraph(door, 2, rules.exampleLine);
  showEntryTemplate(door, key, layout);
  beginInputWait(door);
}

}  // namespace

Place runSearchEntry(Door& door, NodeDatabase& database, SearchState& search, SortKey key) {
  DoorSession& session = door.session;
  const int longest = longestEntry(database.layout(), key);
  drawEntryScreen(door, key, database.recordCount(), database.layout());
  for (;;) {
    if (pollForLineKey(door) == "\r") {
      // An entry of spaces is not empty and is searched like any other.
      if (session.lineText.empty()) return Place::keyMenu(key);
      const std::string typed = session.lineText;
      return runSearch(door, database, search, key, typed);
    }
    // One surplus character per key in practice; each one is taken back
    // from the line and from the screen.
    while (static_cast<int>(session.lineText.size()) > longest) {
      session.lineText.pop_back();
      eraseLastTyped(door);
    }
    // Restarts the idle stretch while anything is typed: a caller who has
    // typed something is never timed out here.
    idleCheck(door);
  }
}

}  // namespace hrmd
