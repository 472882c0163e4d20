// The lists a --from run wrote into the network's directory, and the old
// ones of them it removes again: only its own, and only as it wrote them.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "quillbrn/disk/disk.h"
#include "quillbrn/runs/build_record.h"

namespace hrmd::quillbrn {

// The identity of the file `st` describes, as the record keeps it.
FileIdentity fileIdentity(const struct stat& st);

struct KeptLists {
  std::vector<std::string> removed;  // the paths removed
  // Why the record in the directory is not quillbrn's own, when it is not:
  // then nothing was removed and the record was left as it is.
  std::string distrusted;
};

// Adds the lists this run wrote into `directory` to its record of the
// lists quillbrn wrote there (kWrittenListsName), and drops from it those
// whose files are gone. Of the rest, the ones older than the newest `keep`
// by the date on their first lines are removed while each is still the
// file quillbrn wrote (the same inode, size, modification time and hash: a
// file put in the place of one, the same bytes included, is never
// removed), except the files named in `kept`. The record is taken only
// when it is quillbrn's own: a regular file of the user running it that no
// other user can write. Throws BuildError when the record cannot be read,
// and then removes nothing, or cannot be written.
KeptLists keepNewestWrittenLists(Disk& disk, const std::string& directory,
                                 const std::vector<WrittenList>& written, size_t keep,
                                 const std::set<std::string>& kept);

}  // namespace hrmd::quillbrn
