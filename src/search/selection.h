// Building the selection for list-all, the "Working!" notice, and the two
// screen pieces that describe a selection.
#pragma once

#include "door/place.h"

namespace hrmd {

struct CallState;

void showWorkingNotice(CallState& state);
// List-all for the key: fills the selection from the positions of the
// whole position file that hold record numbers (M is their number) and
// returns the browse place (browseOrigin = the key's menu). With nothing to
// browse it shows the no-match notice naming the key and returns the key's
// menu; when the error trap abandoned the read it returns the menu at once.
Place listAllRecords(CallState& state, SortKey key);
// The summary block; leaves its closing rule pending in colour 7.
void showSelectionSummary(CallState& state);
// Clears the screen, the summary, "Resuming with record:" P " of", and
// leaves M pending in colour 6.
void showResumeScreen(CallState& state);

}  // namespace hrmd
