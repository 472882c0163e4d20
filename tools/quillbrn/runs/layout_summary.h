// The summary's lines about the layout a build wrote: the boards its
// numbers could not hold, and a classic database's zones shown as one.
#pragma once

#include <string>

#include "nodedb/layout.h"
#include "quillbrn/list/record_fitter.h"

namespace hrmd::quillbrn {

// "3 of 11 entries skipped with a net or node above 999 (net 2, node 1): a
// classic database holds nets and nodes 0 to 999 only; --wide keeps every
// one": of the entries the filters kept, how many the layout's numbers
// could not hold. Empty when there were none.
std::string droppedLine(const FitResult& fit, const Layout& layout);

// For a classic database of records from more than one zone: "the records
// are of 4 zones (1, 2, 3, 4), which a classic database does not show:
// boards of the same net and node in two zones look alike on the screen;
// --wide shows each board's zone". Empty otherwise.
std::string zonesLine(const FitResult& fit, const Layout& layout);

}  // namespace hrmd::quillbrn
