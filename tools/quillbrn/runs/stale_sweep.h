// The temporary files a run that did not finish left where this one
// writes, swept away before it starts.
#pragma once

#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

// Sweeps the database's directory, the install root, and the directories
// new lists go into, each once, and says what went (unless -q).
void sweepStaleTemporaries(const RunContext& run);

}  // namespace hrmd::quillbrn
