// The data file changed under a running door, end to end: while the caller
// browses or has the search entry on the screen, HRMD.DAT is cut short
// (truncate) or another file is copied over it in place (cp). The door
// keeps its open file and the record count it took at start, so the next
// key gives either the error trap's report (exit status 1) or a screen that
// shows what the file now holds, and the call goes on. Never a crash: the
// door reads with pread, so a file cut short is a short read, not SIGBUS.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

constexpr int kRecordLength = 95;
constexpr char kCopiedBbs[] = "Copied Over BBS";

// `count` records of net 130 on a board the sample list does not have.
std::string copiedRecords(int count) {
  std::string record(kRecordLength, ' ');
  const struct {
    int offset;
    const char* text;
  } fields[] = {{0, "130"},      {3, "  1"},       {6, "999-555-0100"}, {19, " 96"},
                {22, "Copyton"}, {35, kCopiedBbs}, {55, "Cy Copy"},     {75, "Copy"}};
  for (const auto& field : fields) record.replace(field.offset, strlen(field.text), field.text);
  std::string bytes;
  for (int r = 0; r < count; ++r) bytes += record;
  return bytes;
}

// Copies a file of `count` such records over HRMD.DAT with cp, which
// writes into the same file the door holds open.
void copyOver(const std::string& dir, int count) {
  const std::string other = dir + "/other.dat";
  std::ofstream(other, std::ios::binary) << copiedRecords(count);
  const std::string command = "cp '" + other + "' '" + dir + "/HRMD.DAT'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

void cutTo(const std::string& dir, int records) {
  ASSERT_EQ(truncate((dir + "/HRMD.DAT").c_str(), static_cast<off_t>(records) * kRecordLength), 0);
}

// One key (or a typed entry) and the text that shows the door took it.
struct Step {
  std::string keys;
  std::string waitFor;
};

const std::vector<Step> kBrowsingByNet = {{"A", kKeyMenuPrompt}, {"1", recordPrompt("Net")}};
const std::vector<Step> kSearchEntryOfNet = {{"A", kKeyMenuPrompt}, {"2", "(---)"}};

struct ChangeCase {
  const char* name;
  std::vector<Step> before;  // the screen the caller is at when the file changes
  void (*change)(const std::string& dir);
  Step after;  // the next key and, for a call that goes on, what it shows
  // The report's first line, number and location; empty for a call that
  // goes on.
  const char* report = "";
  int errorNumber = 0;
  int line = 0;
};

const ChangeCase kCases[] = {
    {"CutToNothingWhileBrowsing",
     kBrowsingByNet,
     [](const std::string& dir) { cutTo(dir, 0); },
     {"N", ""},
     "Input past end of file.",
     62,
     900},
    {"CutShortWhileSearching",
     kSearchEntryOfNet,
     // Net 130's run points at records 192 to 249.
     [](const std::string& dir) { cutTo(dir, 100); },
     {"130\r", ""},
     "Input past end of file.",
     62,
     730},
    {"OverwrittenWhileBrowsing",
     kBrowsingByNet,
     [](const std::string& dir) { copyOver(dir, 320); },
     {"N", kCopiedBbs}},
    {"OverwrittenWhileSearching",
     kSearchEntryOfNet,
     [](const std::string& dir) { copyOver(dir, 320); },
     {"130\r", kCopiedBbs}},
    // Net 124's run now holds records of net 130.
    {"OverwrittenWithNoMatchWhileSearching",
     kSearchEntryOfNet,
     [](const std::string& dir) { copyOver(dir, 320); },
     {"124\r", "There are no matches for 124"}},
    {"OverwrittenWithAShorterFileWhileSearching",
     kSearchEntryOfNet,
     [](const std::string& dir) { copyOver(dir, 50); },
     {"130\r", ""},
     "Input past end of file.",
     62,
     730},
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
  *out << c.name;
}

std::string shownText(const ScriptedCaller& caller) {
  VtermScreen screen;
  screen.feed(caller.screenBytes());
  return screen.text();
}

class DataFileChanged : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(DataFileChanged, GivesTheReportOrACorrectScreenNeverACrash) {
  const ChangeCase& c = GetParam();
  ScratchDirectory dir{Cwd::kKeep};
  ASSERT_TRUE(buildSampleDatabase(dir.path()));
  ScriptedCaller caller(localCall(dir.path()));
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  for (const Step& step : c.before) {
    caller.send(step.keys);
    ASSERT_TRUE(caller.waitFor(step.waitFor))
        << "after " << step.keys << ": " << caller.pendingText();
  }
  c.change(dir.path());
  caller.send(c.after.keys);

  if (*c.report != '\0') {
    const std::string lines[] = {
        c.report, "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
        "Error # " + std::to_string(c.errorNumber) + " in line " + std::to_string(c.line) + "."};
    for (const std::string& line : lines) {
      ASSERT_TRUE(caller.waitFor(line)) << "waiting for " << line << ": " << caller.pendingText();
    }
    EXPECT_EQ(caller.waitExit(), 1);
    return;
  }
  ASSERT_TRUE(caller.waitFor(c.after.waitFor)) << caller.pendingText();
  if (c.after.waitFor == kCopiedBbs) {
    // The whole record screen, drawn from the file as it is now.
    ASSERT_TRUE(caller.waitFor(recordPrompt("Net"))) << caller.pendingText();
    const std::string shown = shownText(caller);
    EXPECT_NE(shown.find("Copyton"), std::string::npos) << shown;
    EXPECT_NE(shown.find("999-555-0100"), std::string::npos) << shown;
    caller.send("M");
  } else {
    caller.send("x");  // the no-match notice waits for a key; then the entry
    ASSERT_TRUE(caller.waitFor("(---)")) << caller.pendingText();
    caller.send("\r");
    ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
    caller.send("4");
  }
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
}

INSTANTIATE_TEST_SUITE_P(WhileTheDoorRuns, DataFileChanged, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace
}  // namespace hrmd::testing
