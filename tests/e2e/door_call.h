// What the end-to-end tests share: the sample database as the builder makes
// it, and the door's command line for a local call in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/scripted_caller.h"

namespace hrmd::testing {

// Builds the sample node list into `directory` with the builder, as a
// sysop would ("--country 1" drops the 1- of the telephone numbers). True
// when the builder says it built.
inline bool buildSampleDatabase(const std::string& directory) {
  const std::string command = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q --country 1 -o '" +
                              directory + "' '" + HRMD_SAMPLE_DIR + "/SAMPLE.LST'";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sample node list's path: the one node list of data/sample/, found by
// its first line, so that the tests that read it whole follow its name.
inline std::string sampleListPath() {
  for (const auto& entry : std::filesystem::directory_iterator(HRMD_SAMPLE_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string first;
    if (entry.is_regular_file() && std::getline(in, first) && first.starts_with(";A ")) {
      return entry.path().string();
    }
  }
  return std::string(HRMD_SAMPLE_DIR) + "/NODELIST.BBS";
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
// From the main menu: J, Y, and the door's return to the BBS with status 0.
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void leaveFromTheMainMenu(ScriptedCaller& caller) {
  caller.send("J");
  ASSERT_TRUE(caller.waitFor(kExitPrompt)) << caller.pendingText();
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor(std::string("Returning to ") + kBbsName)) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(), 0);
}

// The record screen's prompt line ends in the key's name and ")".
inline std::string recordPrompt(const std::string& keyName) {
  return "Another " + keyName + ")";
}

}  // namespace hrmd::testing
