// The files of a --from directory, read for the chain planner: each
// NODELIST.* and NODEDIFF.* file (any case, plain or archived), by name.
// Difference files are read whole; full lists only as far as their first
// lines until the planner asks for one whole, so a directory of a year's
// lists costs little memory.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "quillbrn/build_record.h"
#include "quillbrn/list_chain.h"

namespace hrmd::quillbrn {

class DirectoryFiles : public ChainFiles {
 public:
  explicit DirectoryFiles(std::string directory) : directory_(std::move(directory)) {}

  // Throws BuildError when the directory cannot be read.
  std::vector<std::string> paths() const override;
  ChainInput read(const std::string& path) const override;
  std::string readWhole(const ChainInput& input) const override;

 private:
  std::string directory_;
};

// Adds the lists this run wrote into `directory` to its record of the
// lists quillbrn wrote there (kWrittenListsName). Of those, the ones older
// than the newest `keep` by the date on their first lines are removed
// while they are still as quillbrn wrote them (a file put in the place of
// one is never removed), except the files named in `kept`. Returns the
// paths removed. Throws BuildError when the record cannot be read, and
// then removes nothing, or cannot be written.
std::vector<std::string> keepNewestWrittenLists(const std::string& directory,
                                                const std::vector<WrittenList>& written,
                                                size_t keep, const std::set<std::string>& kept);

// The ChainInput of a file whose bytes are all at hand, plain or archived:
// a difference file whole, a full list its first two lines. Throws
// BuildError as readListFile does.
ChainInput chainInputFrom(const std::string& path, std::string bytes);

}  // namespace hrmd::quillbrn
