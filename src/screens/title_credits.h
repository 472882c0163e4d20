// The title and credits block, shown at start-up and in the good-bye.
#pragma once

namespace hrmd {

class Door;

// Sends the block on the caller's current line (never clears the screen),
// with a one-second pause after the title. Leaves colour 2 current.
void showTitleAndCredits(Door& door);

}  // namespace hrmd
