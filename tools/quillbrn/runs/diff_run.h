// quillbrn --diff: the new list made from the old one and a difference
// file, written beside the old list, and built.
#pragma once

#include "quillbrn/runs/run_context.h"

namespace hrmd::quillbrn {

// The new list is made and checked in memory; only when every check holds
// is it written and built. Throws BuildError, saying whether the new list
// was written.
void runDiff(RunContext& run);

}  // namespace hrmd::quillbrn
