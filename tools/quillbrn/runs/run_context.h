// What every kind of run is handed: the options, the disk, the two streams,
// the time, and the install lock while the run installs.
#pragma once

#include <ctime>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "quillbrn/database/install_layout.h"
#include "quillbrn/disk/disk.h"
#include "quillbrn/runs/builder_options.h"

namespace hrmd::quillbrn {

struct RunContext {
  const BuilderOptions& options;
  Disk& disk;
  std::ostream& out;
  std::ostream& err;
  std::time_t now;
  std::optional<InstallLock> lock;  // taken for --install before any list is read

  // A warning on `err` that -q hides.
  void warn(const std::string& message) const;
  // A warning that -q does not hide: the database is behind the files, or
  // built from a list that may be damaged, until the sysop sees to it.
  void alert(const std::string& message) const;
  // Where the database is read from: ROOT/current for an install, else the
  // output directory.
  std::filesystem::path databaseDirectory() const;
};

}  // namespace hrmd::quillbrn
