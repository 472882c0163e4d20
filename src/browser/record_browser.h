// The record browser: one fixed screen per record of the selection, and
// the command loop after each screen.
#pragma once

#include <array>
#include <string>

#include "door/door.h"
#include "door/place.h"
#include "nodedb/node_database.h"
#include "nodedb/probe_results.h"
#include "search/selection_list.h"

namespace hrmd {

// The telnet gateway as the browser meets it (session/ hands it one when
// the sysop turned it on): T on a record screen calls the board on it.
class BoardCaller {
 public:
  virtual ~BoardCaller() = default;
  // Calls the board at `address` (its telnet address as the record shows
  // it) for record `recordNumber`, and returns once the caller is back
  // from it or the call failed, with the caller's screen to be drawn
  // afresh; or ends the call (EndOfCall) as every wait can.
  virtual void callBoard(Door& door, const std::string& address, int recordNumber) = 0;
};

// The browser's own state over one selection.
struct RecordBrowser {
  // The position of the record on screen, 1 to the selection's count.
  int position = 1;
  // Colour of each displayed field 1 to 7 (entry 0 unused).
  std::array<int, 8> fieldColours{};
  // The displayed fields 1 to 7 of the record last read (entry 0 unused).
  std::array<std::string, 8> shownRecord;
  // Its zone, as stored, in a wide database; empty in a classic one.
  std::string shownZone;
  // The layout of the database the record was read from, which decides
  // the screen it is drawn on.
  const Layout* layout = &kClassicLayout;
  // That record's telnet address; empty for none (no telnet line).
  std::string shownTelnet;
  // What the probe last had from that address ("answered 3 Jan 2027");
  // empty for nothing to show. Read with the record from the call's
  // results, when it has any.
  std::string shownAnswer;
  ProbeResults* probeResults = nullptr;
  // The telnet gateway; none while it is off (no T, no hint).
  BoardCaller* gateway = nullptr;
  // What the list says of its board beyond its fields, from a wide
  // database's extension file: the status ("Down", "Hold") and a baud rate
  // its field cannot hold ("115200"); empty for none.
  std::string shownStatus;
  std::string shownBaud;
};

// Enters the browser over `selection`: clears the screen, sets the field
// colours, shows the summary and the first record, and runs the command
// loop. Returns the next place: the main menu (M), the selection's origin
// (A), the resume place after help, colour or a declined exit, or the
// good-bye. A record read the error trap abandoned (and an empty selection)
// ends the browse at the key's menu instead.
Place enterBrowser(Door& door, NodeDatabase& database, const Selection& selection,
                   RecordBrowser& browser);
// The resume screen, then the shown record drawn again (not read), then the
// command loop.
Place resumeBrowser(Door& door, NodeDatabase& database, const Selection& selection,
                    RecordBrowser& browser);

}  // namespace hrmd
