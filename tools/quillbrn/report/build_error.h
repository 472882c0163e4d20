// The one way the builder fails. A step that cannot go on throws BuildError
// with a sentence for the sysop; runQuillbrn catches it in one place, prints
// "quillbrn: " and the sentence on the error stream and returns its exit
// status. Where the failure of one file must not end the run (a file of
// --from's directory that cannot be read, a list or record that cannot be
// written beside a database that can), it is caught where that file is
// handled and becomes a warning about it.
#pragma once

#include <stdexcept>
#include <string>

namespace hrmd::quillbrn {

// The builder's exit statuses.
constexpr int kExitBuilt = 0;
constexpr int kExitBuildFailed = 1;
constexpr int kExitBadCommandLine = 2;

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& message, int status = kExitBuildFailed)
      : std::runtime_error(message), status_(status) {}

  // The exit status the run ends with: kExitBuildFailed, or
  // kExitBadCommandLine for a command line that cannot be used.
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace hrmd::quillbrn
