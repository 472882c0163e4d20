/*
 * Sends a run's warnings to its error stream and picks the database's directory, the install root
 * coming before the output directory.
 */
#include "quillbrn/runs/run_context.h"

#include <ostream>

namespace hrmd::quillbrn {

void RunContext::warn(const std::string& message) const {
  if (!options.quiet) err << "quillbrn: warning: " << message << "\n";
}

void RunContext::alert(const std::string& message) const {
  err << "quillbrn: warning: " << message << "\n";
}

std::filesystem::path RunContext::databaseDirectory() const {
  if (options.installRoot) return std::filesystem::path(*options.installRoot) / "current";
  // With neither option, the current directory.
  return options.outputDirectory.value_or(".");
}

}  // namespace hrmd::quillbrn
