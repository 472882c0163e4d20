#include "nodedb/layout_choice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/failing_files.h"
#include "support/recording_log.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::FailingFiles;
using testing::RecordingLog;
using testing::ScratchDirectory;

// The layout is told by the data file's name alone: the contents and sizes
// of the files never enter into it.
TEST(LayoutChoice, TheDataFileTheBuildWroteSaysTheLayout) {
  struct Case {
    std::vector<std::string> files;
    const Layout* layout;
    std::vector<std::string> logged;
  };
  const std::string both =
      "database: both HRMDWIDE.DAT and HRMD.DAT are here; reading the wide HRMDWIDE.DAT "
      "(quillbrn writes one layout to a directory; remove the other)";
  const Case cases[] = {
      {{}, &kClassicLayout, {}},
      {{"HRMD.DAT"}, &kClassicLayout, {}},
      // A wide build's index files beside a classic data file are not a
      // wide database: its data file would be missing.
      {{"HRMD.DAT", "HWBBS.ALF"}, &kClassicLayout, {}},
      {{"HRMDWIDE.DAT"}, &kWideLayout, {}},
      // Of the size of 95-byte records: still wide, by its name.
      {{"HRMDWIDE.DAT", "HMBBS.ALF"}, &kWideLayout, {}},
      {{"HRMDWIDE.DAT", "HRMD.DAT"}, &kWideLayout, {both}},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    for (const std::string& name : c.files) dir.write(name, std::string(95 * 2, ' '));
    RecordingLog log;
    FailingFiles files;
    EXPECT_EQ(&layoutInCurrentDirectory(files, log), c.layout) << ::testing::PrintToString(c.files);
    EXPECT_EQ(log.lines, c.logged);
    EXPECT_EQ(files.openCount(), 0u) << "a file looked at is closed again";
  }
}

// A wide data file that will not open is still the wide database, so its
// open fails with its own report instead of a classic one being read.
TEST(LayoutChoice, AWideDataFileThatWillNotOpenIsStillWide) {
  ScratchDirectory dir;
  dir.write("HRMDWIDE.DAT", "");
  dir.write("HRMD.DAT", "");
  FailingFiles files;
  files.failOpen("HRMDWIDE.DAT", EACCES);
  RecordingLog log;
  EXPECT_EQ(&layoutInCurrentDirectory(files, log), &kWideLayout);
}

}  // namespace
}  // namespace hrmd
