// quillbrn started with its standard input, output and error closed, as
// cron or a script may start it: the three are opened on /dev/null before
// anything else, so no file of the build takes their numbers and its
// summary and warnings reach no file it writes. The build is the same as
// with them open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "e2e/door_call.h"
#include "support/command_output.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// Every file under `dir`, by its path there, with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), dir).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(BuilderStart, WithItsStandardDescriptorsClosedBuildsAsEver) {
  // A plain build, and a weekly run from a directory that holds a
  // difference file failing its check (a warning on standard error while
  // the build is under way).
  const std::string sample = sampleListPath();
  const std::string runs[] = {
      "-o db '" + sample + "'",
      "--from nodelist --install db",
  };
  for (const std::string& run : runs) {
    std::map<std::string, std::string> built[2];
    for (const bool closed : {false, true}) {
      ScratchDirectory dir{Cwd::kKeep};
      fs::create_directories(dir.path() / "db");
      fs::create_directories(dir.path() / "nodelist");
      fs::copy_file(sample, dir.path() / "nodelist/NODELIST.002");
      dir.write("nodelist/NODEDIFF.009",
                ";A Harrowmeldine Sample Nodelist for Friday, January 9, 2026 -- Day number 009 "
                ": 11111\r\n");
      const CommandOutput out =
          runCommand("cd '" + dir.path().string() + "' && '" + HRMD_QUILLBRN_BINARY + "' " + run +
                     (closed ? " <&- >&- 2>&-" : " </dev/null >/dev/null 2>&1") + "; echo $?");
      EXPECT_EQ(out.text, "0\n") << run << (closed ? ", closed" : "");
      built[closed] = filesUnder(dir.path() / "db");
      // The build's directory's name carries the time; its files do not.
      std::map<std::string, std::string> byName;
      for (const auto& [path, bytes] : built[closed]) {
        byName[fs::path(path).filename().string()] = bytes;
      }
      built[closed] = byName;
    }
    EXPECT_EQ(built[true], built[false]) << run;
    EXPECT_FALSE(built[false].empty()) << run;
  }
}

}  // namespace
}  // namespace hrmd::testing
