// The files of a --from directory, read for the chain planner: every node
// list and difference file there, plain or archived, whatever its name
// (list_recognition.h), and any other file looked at only so far as to
// tell it is none. Difference files are read whole; full lists only as far
// as their first lines until the planner asks for one whole, so a
// directory of a year's lists costs little memory.
#pragma once

#include <string>
#include <vector>

#include "quillbrn/disk/disk.h"
#include "quillbrn/intake/list_chain.h"

namespace hrmd::quillbrn {

class DirectoryFiles : public ChainFiles {
 public:
  DirectoryFiles(Disk& disk, std::string directory)
      : disk_(disk), directory_(std::move(directory)) {}

  // Throws BuildError when the directory cannot be read.
  std::vector<std::string> paths() const override;
  ChainInput read(const std::string& path) const override;
  std::string readWhole(const ChainInput& input) const override;

 private:
  Disk& disk_;
  std::string directory_;
};

// The ChainInput of a file whose bytes are all at hand, plain or archived:
// a difference file whole, a full list its first two lines, any other file
// (an archive of another name holding neither included) not a list. Throws
// BuildError as readListFile does.
ChainInput chainInputFrom(const std::string& path, std::string bytes);

}  // namespace hrmd::quillbrn
