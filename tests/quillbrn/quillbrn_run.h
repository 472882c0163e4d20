// Runs the builder in-process as its main does, for the builder's tests:
// the exit status and what it printed on each stream.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/builder.h"

namespace hrmd::quillbrn {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// `args` as after the program name; --install names its build by the time
// 2026-01-05 04:00:00 UTC.
inline Outcome quillbrn(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  int status = runQuillbrn(args, out, err, 1767585600);
  return {status, out.str(), err.str()};
}

}  // namespace hrmd::quillbrn
