// quillbrn --from: the chain of lists and difference files in the
// network's directory followed to the newest list, each new list written
// there, and the database built from it unless it is up to date.
#pragma once

#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

// Throws BuildError, saying whether the newest list was written.
void runFrom(RunContext& run);

}  // namespace hrmd::quillbrn
