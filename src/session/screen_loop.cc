#include "session/screen_loop.h"

#include "browser/record_browser.h"
#include "host/end_of_call.h"
#include "screens/notices.h"
#include "search/key_menu.h"
#include "search/search_entry.h"
#include "search/selection.h"
#include "session/main_menu.h"
#include "session/way_out.h"

namespace hrmd {

Place runPlace(CallState& state, const Place& place) {
  switch (place.kind) {
    case Place::kMainMenu:
      return mainMenu(state);
    case Place::kKeyMenu:
      return showKeyMenu(state, place.key);
    case Place::kSearchEntry:
      return runSearchEntry(state, place.key);
    case Place::kListAll:
      return listAllRecords(state, place.key);
    case Place::kNoMatch:
      showNoMatchNotice(state, state.searchText);
      return Place::searchEntry(place.key);
    case Place::kBrowse:
      return enterBrowser(state);
    case Place::kResume:
      return resumeBrowser(state);
    case Place::kGoodbye:
      sayGoodbye(state);
  }
  return Place::mainMenu();
}

void runScreenLoop(CallState& state, Place place) {
  bool idleGoodbye = false;
  for (;;) {
    try {
      place = runPlace(state, place);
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
