// The record browser: one fixed screen per record of the selection, and
// the command loop after each screen.
#pragma once

#include <array>
#include <string>

#include "door/place.h"
#include "nodedb/sort_key.h"

namespace hrmd {

struct CallState;

// The browser's own state over one selection (the selection list and its
// position P live in CallState::selection, the key in CallState::currentKey).
struct RecordBrowser {
  // Colour of each displayed field 1 to 7 (entry 0 unused).
  std::array<int, 8> fieldColours{};
  // The displayed fields 1 to 7 of the record last read (entry 0 unused).
  std::array<std::string, 8> shownRecord;
};

// Enters the browser over state.selection for state.currentKey: clears the
// screen, sets the field colours, shows the summary and the first record,
// and runs the command loop. Returns the next place: the main menu (M),
// state.browseOrigin (A), the resume place after help, colour or a declined
// exit, or the good-bye. A record read the error trap abandoned (and an
// empty selection) ends the browse at the key's menu instead.
Place enterBrowser(CallState& state);
// The resume screen, then the shown record drawn again (not read), then the
// command loop.
Place resumeBrowser(CallState& state);

}  // namespace hrmd
