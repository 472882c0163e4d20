// The lists a --from run wrote into the network's directory, and the old
// ones of them it removes again: only its own, and only as it wrote them.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "quillbrn/database/build_record.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// Adds the lists this run wrote into `directory` to its record of the
// lists quillbrn wrote there (kWrittenListsName). Of those, the ones older
// than the newest `keep` by the date on their first lines are removed
// while they are still as quillbrn wrote them (a file put in the place of
// one is never removed), except the files named in `kept`. Returns the
// paths removed. Throws BuildError when the record cannot be read, and
// then removes nothing, or cannot be written.
std::vector<std::string> keepNewestWrittenLists(Disk& disk, const std::string& directory,
                                                const std::vector<WrittenList>& written,
                                                size_t keep, const std::set<std::string>& kept);

}  // namespace hrmd::quillbrn
