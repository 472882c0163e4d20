#include "session/screen_loop.h"

#include "browser/record_browser.h"
#include "host/end_of_call.h"
#include "search/key_menu.h"
#include "search/list_all.h"
#include "search/notices.h"
#include "search/search_entry.h"
#include "session/main_menu.h"
#include "session/way_out.h"

namespace hrmd {

Place runPlace(Call& call, const Place& place) {
  Door& door = call.door;
  switch (place.kind) {
    case Place::kMainMenu:
      return mainMenu(door);
    case Place::kKeyMenu:
      return showKeyMenu(door, place.key, call.database.recordCount());
    case Place::kSearchEntry:
      return runSearchEntry(door, call.database, call.search, place.key);
    case Place::kListAll:
      return listAllRecords(door, call.database, call.search, place.key);
    case Place::kNoMatch:
      showNoMatchNotice(door, call.search.searchText);
      return Place::searchEntry(place.key);
    case Place::kBrowse:
      return enterBrowser(door, call.database, call.search.selection, call.browser);
    case Place::kResume:
      return resumeBrowser(door, call.database, call.search.selection, call.browser);
    case Place::kGoodbye:
      sayGoodbye(door, call.database);
  }
  return Place::mainMenu();
}

void runScreenLoop(Call& call, Place place) {
  bool idleGoodbye = false;
  for (;;) {
    try {
      place = runPlace(call, place);
    } catch (const EndOfCall& end) {
      // The good-bye after a time-out returns to the BBS like any other;
      // the call still ends as the time-out, so the log can tell the two
      // apart.
      if (idleGoodbye && end.reason == CallEnd::kReturnToBbs) {
        throw EndOfCall{CallEnd::kIdleTimeOut};
      }
      // The idle time-out leaves whatever screen was waiting, however deep,
      // and the caller gets the good-bye.
      if (end.reason != CallEnd::kIdleTimeOut) throw;
      idleGoodbye = true;
      place = Place::goodbye();
    }
  }
}

}  // namespace hrmd
