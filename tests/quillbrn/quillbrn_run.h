// Runs the builder in-process as its main does, for the builder's tests:
// the exit status and what it printed on each stream.
#pragma once

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/runs/builder.h"

namespace hrmd::quillbrn {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The clock of these runs: Monday 2027-01-11 04:00:00 UTC, three days after
// the last of the weekly lists (weekly_lists.h).
constexpr std::time_t kTestNow = 1799640000;

// `args` as after the program name; --install names its build by kTestNow.
inline Outcome quillbrn(const std::vector<std::string>& args, std::time_t now = kTestNow) {
  std::ostringstream out;
  std::ostringstream err;
  int status = runQuillbrn(args, out, err, now);
  return {status, out.str(), err.str()};
}

}  // namespace hrmd::quillbrn
