// The files of each layout by name, and the removal of one layout's files
// from a directory a build of the other layout has just been written into:
// the door reads whichever layout's data file it finds (the wide one when
// both are there), so a directory keeps one layout.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "nodedb/layout.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// The data file, the fourteen index files, the telnet file and the
// extension file (where the layout has one) of `layout`.
std::vector<std::string> layoutFileNames(const Layout& layout);

// The layout a build of `layout` replaces in the same directory.
const Layout& otherLayout(const Layout& layout);

// Removes those of `layout`'s files that are in `directory` (a link of
// such a name too, never what it points to). Returns the names removed.
// Throws BuildError naming the file and the reason when one cannot go.
std::vector<std::string> removeLayoutFiles(Directory& directory, const Layout& layout);

}  // namespace hrmd::quillbrn
