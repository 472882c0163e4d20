// The one way a step of the builder reports that the build cannot go on:
// a sentence for the sysop, printed after "quillbrn: ".
#pragma once

#include <stdexcept>
#include <string>

namespace hrmd::quillbrn {

class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace hrmd::quillbrn
