// The two screen pieces that describe the selection being browsed: the
// summary above its first record, and the resume screen after a help page,
// the colour switch or a declined exit.
#pragma once

#include "door/door.h"
#include "nodedb/sort_key.h"

namespace hrmd {

// The summary block for `count` records sorted by `key`; leaves its closing
// rule pending in colour 7.
void showSelectionSummary(Door& door, int count, SortKey key);
// Clears the screen, the summary, "Resuming with record:", the position,
// " of", and leaves the count pending in colour 6.
void showResumeScreen(Door& door, int count, SortKey key, int position);

}  // namespace hrmd
