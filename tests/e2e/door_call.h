// What the end-to-end tests share: a temporary directory holding the sample
// database as the builder makes it, and the door's command line for a local
// call in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_caller.h"

namespace hrmd::testing {

// A fresh directory under /tmp, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/hrmd-e2e-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDirectory() {
    std::error_code ignored;
    // Modes the test took away come back first, so everything can go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Builds the sample node list into `directory` with the builder, as a
// sysop would ("--country 1" drops the 1- of the telephone numbers). True
// when the builder says it built.
inline bool buildSampleDatabase(const std::string& directory) {
  const std::string command = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q --country 1 -o '" +
                              directory + "' '" + HRMD_SAMPLE_DIR + "/NODELIST.BBS'";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline constexpr char kCallerName[] = "Ann Caller";
inline constexpr char kBbsName[] = "Harrow Test BBS";

// A local call in `directory`, the values a sysop would give on the command
// line.
inline CallerStart localCall(const std::string& directory) {
  CallerStart start;
  start.argv = {HRMD_DOOR_BINARY, "-L",      "--caller",  kCallerName, "--bbs-name",
                kBbsName,         "--sysop", "Sam Sysop", "--minutes", "120"};
  start.directory = directory;
  return start;
}

// The prompts that end each screen, as plain text.
inline constexpr char kMainMenuPrompt[] = "minutes remaining)";
inline constexpr char kKeyMenuPrompt[] = "Press Choice (1 to 4)";
inline constexpr char kMorePrompt[] = "More? (Y)es, (N)o, (C)ontinuous";
inline constexpr char kHelpClosingPrompt[] = "Press <ENTER> to repeat Help or <E> to end...";
inline constexpr char kExitPrompt[] = "Press (Y) or (N)";
// The record screen's prompt line ends in the key's name and ")".
inline std::string recordPrompt(const std::string& keyName) {
  return "Another " + keyName + ")";
}

}  // namespace hrmd::testing
