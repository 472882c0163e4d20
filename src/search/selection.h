// Building the selection for list-all, the "Working!" notice, and the two
// screen pieces that describe a selection.
#pragma once

#include "session/place.h"

namespace hrmd {

struct DoorState;

void showWorkingNotice(DoorState& state);
// List-all for the key: fills the selection from the whole position file
// and returns the browse place (browseOrigin = the key's menu).
Place listAllRecords(DoorState& state, SortKey key);
// The summary block; leaves its closing rule pending in colour 7.
void showSelectionSummary(DoorState& state);
// Clears the screen, the summary, "Resuming with record:" P " of", and
// leaves M pending in colour 6.
void showResumeScreen(DoorState& state);

}  // namespace hrmd
