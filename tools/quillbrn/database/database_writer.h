// Puts a built database into a directory so that no door ever reads a
// half-written one: writeDatabase writes every file under a temporary name
// in the directory and renames them into place only once all are written,
// so a failure leaves the old database as it was. A door already running
// in that directory keeps its open data file but opens the new index
// files, so a live door should read from an installed layout instead
// (quillbrn/database/install_layout.h). And the check of a directory's
// database for whole.
#pragma once

#include <filesystem>
#include <vector>

#include "nodedb/layout.h"
#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// Every file is made readable by all (0644) whatever the umask. Throws
// BuildError naming the file and the reason; temporary files are removed
// first. A failed sync of the directory once the files are renamed in is a
// failure too ("cannot write into DIR: reason"). The files are renamed in
// one by one, so a run killed between two renames leaves a mixed database:
// only an install is safe under a crash.
void writeDatabase(Disk& disk, const std::filesystem::path& directory,
                   const std::vector<DatabaseFile>& files);
// The same into a directory opened.
void writeDatabase(Directory& directory, const std::vector<DatabaseFile>& files);

// Whether `directory` holds every file of a database of `layout`, each a
// regular file, with a data file of whole records, a position file of one
// entry for each and sound group files (isSoundGroupFile): a build cut
// short or damaged since is not taken for whole, whatever the record beside
// it says. `withTelnetFile`: the build has a telnet file too, of one entry
// for each record; so has the layout's extension file, where it has one.
bool isWholeDatabase(Disk& disk, const std::filesystem::path& directory, bool withTelnetFile,
                     const Layout& layout);

}  // namespace hrmd::quillbrn
