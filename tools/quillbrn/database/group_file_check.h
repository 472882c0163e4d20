// Whether a group file (HMKEY.ALF) on the disk reads, as the door reads
// it, as the group file of a database of so many records: before a --from
// run calls a database up to date, a group file cut short or emptied since
// must not leave callers with searches that find nothing.
#pragma once

#include <filesystem>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// True when `path` is a regular file of lines that each end in CR LF and
// are the key's key part (keyPartLength bytes) followed by a position of
// decimal digits alone, the first 1 and each after it greater, none past
// `records` (the entries of the key's position file). A file larger than
// such lines could make is not read, and is not sound.
// `layout` is the database's: its key parts (the whole field for NET and
// NODE).
bool isSoundGroupFile(Disk& disk, const std::filesystem::path& path, SortKey key, int records,
                      const Layout& layout);

}  // namespace hrmd::quillbrn
