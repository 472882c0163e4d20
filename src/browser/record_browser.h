// The record browser: one fixed screen per record of the selection, and
// the command loop after each screen.
#pragma once

#include <array>
#include <string>

#include "door/door.h"
#include "door/place.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"

namespace hrmd {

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
