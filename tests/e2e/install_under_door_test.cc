// The weekly rebuild while a caller is in the door: the real door runs in
// the build `current` led to when it started, `quillbrn --install` runs
// twice during the call (after a search, or while the title shows), and the
// caller's next search still reads that build whole. Once the door has
// ended, a later install removes the build.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>

#include "e2e/door_call.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// A list for the later builds: one board in a city the search finds.
const char kNewList[] =
    ";A New Net Nodelist for Sunday, January 11, 2026 -- Day number 011\r\n"
    "Host,500,New_Build_Board,Dallas_TX,Ann_New,1-999-555-0500,9600,CM\r\n";

// Runs `quillbrn --install ROOT LIST` (builds within one second are told
// apart by -2, -3 ...); returns its summary and standard error, or "" when
// it failed.
std::string install(const std::string& root, const std::string& list) {
  const std::string output = fs::path(root).parent_path().string() + "/install.txt";
  const std::string command = std::string("'") + HRMD_QUILLBRN_BINARY +
                              "' --country 1 --install '" + root + "' '" + list + "' >'" + output +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(output);
  std::string text(std::istreambuf_iterator<char>(in), {});
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

std::string shownScreen(const ScriptedCaller& caller) {
  VtermScreen screen;
  screen.feed(caller.screenBytes());
  static const std::regex minutes(R"(\d+ (min\.|minutes remaining))");
  return std::regex_replace(screen.text(), minutes, "# $1");
}

// Searches the City key for "dal" from the main menu and returns the
// first record's screen as the caller sees it.
std::string searchDal(ScriptedCaller& caller) {
  caller.send("E");
  EXPECT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
  caller.send("2");
  EXPECT_TRUE(caller.waitFor("(-------------)")) << caller.pendingText();
  caller.send("dal\r");
  EXPECT_TRUE(caller.waitFor(recordPrompt("City"))) << caller.pendingText();
  return shownScreen(caller);
}

// When the two installs come during the call.
enum class InstallsCome {
  // At the main menu, after the caller's first search: the next search
  // still shows that search's record.
  kAfterASearch,
  // While the title shows: the door holds the build it entered from the
  // start, not only once the title is over; two installs would otherwise
  // remove it as an old build, and the caller would read that there is no
  // database.
  kDuringTheTitle,
};

struct UnderADoorCase {
  const char* name;
  InstallsCome when;
};

const UnderADoorCase kCases[] = {
    {"AfterASearch", InstallsCome::kAfterASearch},
    {"DuringTheTitle", InstallsCome::kDuringTheTitle},
};

void PrintTo(const UnderADoorCase& c, std::ostream* out) {
  *out << c.name;
}

class InstallUnderADoor : public ::testing::TestWithParam<UnderADoorCase> {};

TEST_P(InstallUnderADoor, TheCallersSearchAfterTwoInstallsReadsTheBuildItEntered) {
  const UnderADoorCase& c = GetParam();
  ScratchDirectory dir{Cwd::kKeep};
  const std::string root = dir.file("db");
  ASSERT_NE(install(root, std::string(HRMD_SAMPLE_DIR) + "/SAMPLE.LST"), "");
  const fs::path build = fs::canonical(root + "/current");
  std::ofstream(dir.file("NEW.LST"), std::ios::binary) << kNewList;

  ScriptedCaller caller(localCall(root + "/current"));
  ASSERT_TRUE(caller.started());
  std::string before;  // the first search's record, when there was one
  if (c.when == InstallsCome::kAfterASearch) {
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    before = searchDal(caller);
    ASSERT_NE(before.find("Dal"), std::string::npos) << before;
    caller.send("M");
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  } else {
    ASSERT_TRUE(caller.waitFor("Harrowmeldine Door")) << caller.pendingText();
  }

  ASSERT_NE(install(root, dir.file("NEW.LST")), "");
  const std::string second = install(root, dir.file("NEW.LST"));
  ASSERT_NE(second, "");
  EXPECT_NE(second.find("\nquillbrn: 1 older build in use by a door, left for a later install (" +
                        root + "/" + build.filename().string() + ")"),
            std::string::npos)
      << second;
  EXPECT_TRUE(fs::exists(build / "HRMD.DAT"));

  if (c.when == InstallsCome::kDuringTheTitle) {
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  }
  const std::string after = searchDal(caller);
  EXPECT_NE(after.find("Dal"), std::string::npos) << after;
  if (!before.empty()) {
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(after.find("New Build Board"), std::string::npos) << after;
  EXPECT_EQ(caller.pendingText().find("Error #"), std::string::npos);

  caller.send("E");
  ASSERT_TRUE(caller.waitFor(kExitPrompt)) << caller.pendingText();
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor(std::string("Returning to ") + kBbsName));
  EXPECT_EQ(caller.waitExit(), 0);

  // The door has ended: the next install removes its build.
  ASSERT_NE(install(root, dir.file("NEW.LST")), "");
  EXPECT_FALSE(fs::exists(build));
}

INSTANTIATE_TEST_SUITE_P(WhenTheInstallsCome, InstallUnderADoor, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnderADoorCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace
}  // namespace hrmd::testing
