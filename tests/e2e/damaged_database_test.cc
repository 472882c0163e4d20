// A damaged or missing node database, end to end on the real door: the
// caller presses the keys that reach the damage and the call ends in the
// error trap's three report lines with exit status 1, or in the
// database-missing notice and the return to the BBS with status 0, or the
// door shows what the files hold and goes on. Never a crash or a hang. A
// report of a file that could not be opened or read has one more line in
// the door's log, naming the file and the directory.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

constexpr int kRecordLength = 95;
constexpr int kSampleRecords = 320;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void resize(const std::string& path, long length) {
  std::filesystem::resize_file(path, static_cast<uintmax_t>(length));
}

// Puts `entry` (four bytes) at `position` (1-based) of a position file.
void setEntry(const std::string& path, int position, const std::string& entry) {
  std::string bytes = readFile(path);
  bytes.replace(static_cast<size_t>(position - 1) * 4, 4, entry);
  writeFile(path, bytes);
}

// Takes the digits off the group line whose key part is `keyPart`.
void dropDigits(const std::string& path, const std::string& keyPart) {
  std::string bytes = readFile(path);
  const size_t line = bytes.find("\n" + keyPart) + 1;
  const size_t end = bytes.find("\r\n", line);
  bytes.erase(line + keyPart.size(), end - line - keyPart.size());
  writeFile(path, bytes);
}

// One key (or a typed entry) and the text that shows the door took it;
// an empty text waits for nothing.
struct Step {
  std::string keys;
  std::string waitFor;
};

enum class Ending {
  kReport,     // the trap's three lines, exit status 1
  kNotice,     // the database-missing notice, a key, back to the BBS: status 0
  kCarriesOn,  // the last step's text came; the caller then leaves: status 0
};

struct DamageCase {
  const char* name;
  // Damages the freshly built sample database in the directory.
  void (*damage)(const std::string& dir);
  // Runs in the door's process in its directory before it starts (for
  // the directory's own modes); may be null.
  void (*inChild)();
  std::vector<Step> keys;
  Ending ending;
  const char* message = "";  // the report's first line
  int errorNumber = 0;
  int line = 0;
  // The door log's line before the report, after "database: " and before
  // " in DIRECTORY"; empty: none (the report is of what a file holds).
  const char* fileLine = "";
};

// The sample built wide in place of the classic build, its data file
// HRMDWIDE.DAT.
void rebuildWide(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove(entry.path());
  }
  const std::string build = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q --wide -o '" + dir +
                            "' '" + sampleListPath() + "'";
  ASSERT_EQ(std::system(build.c_str()), 0);
}

// The search entry's template for a key of width `width`, as plain text.
std::string entryTemplate(int width) {
  return "(" + std::string(static_cast<size_t>(width), '-') + ")";
}

const std::vector<Step> kListAllByNet = {{"A", kKeyMenuPrompt}, {"1", recordPrompt("Net")}};

std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

const DamageCase kCases[] = {
    {"DataFileEndsInAFragmentOfARecord",
     // 55 bytes of the last record are left: counted as a record, read short.
     [](const std::string& dir) { resize(dir + "/HRMD.DAT", kSampleRecords * kRecordLength - 40); },
     nullptr, then(kListAllByNet, {{"P", ""}}), Ending::kReport, "Input past end of file.", 62,
     900},
    {"DataFileEndsInAFragmentTooShortToCount",
     // 35 bytes left: not a record; the index's last position is never shown.
     [](const std::string& dir) { resize(dir + "/HRMD.DAT", kSampleRecords * kRecordLength - 60); },
     nullptr, then(kListAllByNet, {{"P", "319 of 319"}}), Ending::kCarriesOn},
    {"DataFileShorterThanTheIndexExpects",
     // 100 whole records; net 130's run points at records 192 to 249.
     [](const std::string& dir) { resize(dir + "/HRMD.DAT", 100 * kRecordLength); },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"2", entryTemplate(3)}, {"130\r", ""}},
     Ending::kReport,
     "Bad record number.",
     63,
     730},
    {"DataFileShorterThanTheIndexListsAllItHolds",
     [](const std::string& dir) { resize(dir + "/HRMD.DAT", 100 * kRecordLength); }, nullptr,
     then(kListAllByNet, {{"P", "100 of 100"}}), Ending::kCarriesOn},
    {"PositionFileWithBlanks",
     [](const std::string& dir) { setEntry(dir + "/NET.NDX", 1, "    "); },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"1", ""}},
     Ending::kReport,
     "Bad record number.",
     63,
     900},
    {"PositionFileWithANumberPastTheRecords",
     [](const std::string& dir) { setEntry(dir + "/NET.NDX", 3, "9999"); }, nullptr,
     then(kListAllByNet, {{"N", recordPrompt("Net")}, {"N", ""}}), Ending::kReport,
     "Bad record number.", 63, 900},
    {"PositionFileShorterThanTheSearchRun",
     [](const std::string& dir) { resize(dir + "/NET.NDX", 100 * 4); },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"2", entryTemplate(3)}, {"130\r", ""}},
     Ending::kReport,
     "Input past end of file.",
     62,
     720},
    {"GroupFileLineWithoutDigits",
     [](const std::string& dir) { dropDigits(dir + "/HMCITY.ALF", "D"); },
     nullptr,
     {{"E", kKeyMenuPrompt}, {"2", entryTemplate(13)}, {"dal\r", ""}},
     Ending::kReport,
     "Bad record number.",
     63,
     720},
    {"MissingPositionFile",
     [](const std::string& dir) { std::remove((dir + "/NET.NDX").c_str()); },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"1", ""}},
     Ending::kReport,
     "File not found.",
     53,
     810,
     "NET.NDX not found"},
    {"MissingGroupFileOfASearchedKey",
     [](const std::string& dir) { std::remove((dir + "/HMCITY.ALF").c_str()); },
     nullptr,
     {{"E", kKeyMenuPrompt}, {"2", entryTemplate(13)}, {"dal\r", ""}},
     Ending::kReport,
     "File not found.",
     53,
     710,
     "HMCITY.ALF not found"},
    {"MissingDataFile",
     [](const std::string& dir) { std::remove((dir + "/HRMD.DAT").c_str()); },
     nullptr,
     {},
     Ending::kReport,
     "File not found.",
     53,
     130,
     "HRMD.DAT not found"},
    {"NoDatabaseAtAll",
     [](const std::string& dir) { std::remove((dir + "/HMBBS.ALF").c_str()); },
     nullptr,
     {},
     Ending::kNotice},
    {"UnreadableDataFile",
     [](const std::string& dir) { chmod((dir + "/HRMD.DAT").c_str(), 0); },
     nullptr,
     {},
     Ending::kReport,
     "Permission denied.",
     70,
     130,
     "HRMD.DAT cannot be read (Permission denied)"},
    {"UnreadableWideDataFile",
     [](const std::string& dir) {
       rebuildWide(dir);
       chmod((dir + "/HRMDWIDE.DAT").c_str(), 0);
     },
     nullptr,
     {},
     Ending::kReport,
     "Permission denied.",
     70,
     130,
     "HRMDWIDE.DAT cannot be read (Permission denied)"},
    {"UnreadablePositionFile",
     [](const std::string& dir) { chmod((dir + "/NET.NDX").c_str(), 0); },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"1", ""}},
     Ending::kReport,
     "Permission denied.",
     70,
     810,
     "NET.NDX cannot be read (Permission denied)"},
    {"UnreadableWidePositionFile",
     [](const std::string& dir) {
       rebuildWide(dir);
       chmod((dir + "/NET.WDX").c_str(), 0);
     },
     nullptr,
     {{"A", kKeyMenuPrompt}, {"1", ""}},
     Ending::kReport,
     "Permission denied.",
     70,
     810,
     "NET.WDX cannot be read (Permission denied)"},
    {"DatabaseDirectoryWithoutPermission",
     [](const std::string&) {},
     [] { chmod(".", 0); },
     {},
     Ending::kNotice},
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

// Root reads any file whatever its modes, as no door on a real BBS runs:
// as root the door runs as nobody, who owns the database.
struct DoorUser {
  int uid = -1;
  int gid = -1;
};

DoorUser doorUser() {
  if (geteuid() != 0) return {};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return {65534, 65534};
  return {static_cast<int>(nobody->pw_uid), static_cast<int>(nobody->pw_gid)};
}

// The door's binary where `user` can run it. The build may sit in a
// directory only its owner can enter (a clone under /root or in a
// `mktemp -d` directory), so for another user the binary is copied into a
// directory of its own under /tmp, made for the test. Empty, with `why`
// set, when that user cannot run the door from there either.
std::string doorBinaryFor(const DoorUser& user, std::string& why) {
  if (user.uid == -1) return HRMD_DOOR_BINARY;
  static ScratchDirectory place{Cwd::kKeep};  // lives as long as the tests
  static std::string copy;
  if (!copy.empty()) return copy;
  struct statvfs fs {};
  if (statvfs(place.path().c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) != 0) {
    why =
        "/tmp is mounted noexec, so the door cannot run there as user " + std::to_string(user.uid);
    return "";
  }
  std::error_code failed;
  const std::string path = place.file("harrowmeldine");
  std::filesystem::copy_file(HRMD_DOOR_BINARY, path, failed);
  if (failed || chmod(place.path().c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0) {
    why = "cannot copy the door to " + path + (failed ? ": " + failed.message() : "");
    return "";
  }
  copy = path;
  return copy;
}

void handOver(const std::string& dir, const DoorUser& user) {
  if (user.uid == -1) return;
  ASSERT_EQ(chown(dir.c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ASSERT_EQ(
        chown(entry.path().c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)), 0);
  }
}

// What the caller's screen shows at the end, rendered.
std::string shownText(const ScriptedCaller& caller) {
  VtermScreen screen;
  screen.feed(caller.screenBytes());
  return screen.text();
}

class DamagedDatabase : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedDatabase, EndsInTheReportOrTheNoticeNeverACrashOrAHang) {
  const DamageCase& c = GetParam();
  ScratchDirectory dir{Cwd::kKeep};
  ASSERT_TRUE(buildSampleDatabase(dir.path()));
  c.damage(dir.path());
  const DoorUser user = doorUser();
  std::string why;
  const std::string door = doorBinaryFor(user, why);
  if (door.empty()) GTEST_SKIP() << why;
  handOver(dir.path(), user);
  // Without root, the directory's own modes are taken away by its owner
  // in the door's process, after it has gone there.
  // The log in a directory of its own, which the door's user may write.
  ScratchDirectory logs{Cwd::kKeep};
  chmod(logs.path().c_str(), 0777);
  const std::string log = logs.file("door.log");
  CallerStart start = localCall(dir.path());
  start.argv[0] = door;
  start.argv.insert(start.argv.end(), {"--log", log});
  start.uid = user.uid;
  start.gid = user.gid;
  if (c.inChild != nullptr) start.inChild = c.inChild;
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());

  const bool reachesMenu = !c.keys.empty();
  if (reachesMenu) {
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  }
  for (const Step& step : c.keys) {
    caller.send(step.keys);
    if (!step.waitFor.empty()) {
      ASSERT_TRUE(caller.waitFor(step.waitFor))
          << "after " << step.keys << ": " << caller.pendingText();
    }
  }

  switch (c.ending) {
    case Ending::kReport: {
      const std::string lines[] = {
          c.message, "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
          "Error # " + std::to_string(c.errorNumber) + " in line " + std::to_string(c.line) + "."};
      for (const std::string& line : lines) {
        ASSERT_TRUE(caller.waitFor(line)) << "waiting for " << line << ": " << caller.pendingText();
      }
      EXPECT_EQ(caller.waitExit(), 1);
      // The three lines are the last the caller sees. The message follows
      // whatever the line it starts on held (a prompt the caller answered
      // is not ended first); the other two are rows of their own.
      const std::string shown = shownText(caller);
      const std::string report = lines[0] + "\n" + lines[1] + "\n" + lines[2];
      ASSERT_GE(shown.size(), report.size()) << shown;
      EXPECT_EQ(shown.substr(shown.size() - report.size()), report) << shown;
      // The log names the file behind the report, where the sysop put it,
      // just before the report's first line; the caller's screen has no
      // more than the report.
      const std::string logged = readFile(log);
      const size_t failure = logged.find("failure: " + lines[0] + "\n");
      ASSERT_NE(failure, std::string::npos) << logged;
      const size_t lineStart = logged.rfind('\n', logged.rfind('\n', failure) - 1) + 1;
      const std::string before = logged.substr(lineStart, logged.rfind('\n', failure) - lineStart);
      if (*c.fileLine == '\0') {
        EXPECT_EQ(before.find("database: "), std::string::npos) << logged;
      } else {
        EXPECT_TRUE(before.ends_with(std::string("database: ") + c.fileLine + " in " +
                                     std::filesystem::canonical(dir.path()).string()))
            << logged;
      }
      EXPECT_EQ(shown.find(" in " + dir.path().string()), std::string::npos) << shown;
      break;
    }
    case Ending::kNotice: {
      for (const char* line :
           {"Notify your Sysop!", "The Harrowmeldine Door database does not exist",
            "QUILLBRN.EXE with NODELIST.BBS must be run to create the database"}) {
        ASSERT_TRUE(caller.waitFor(line)) << "waiting for " << line << ": " << caller.pendingText();
      }
      caller.send("x");
      ASSERT_TRUE(caller.waitFor(std::string("Returning to ") + kBbsName));
      EXPECT_EQ(caller.waitExit(), 0);
      EXPECT_EQ(shownText(caller).find("Press Choice"), std::string::npos)
          << "the main menu is never drawn";
      break;
    }
    case Ending::kCarriesOn:
      caller.send("M");
      ASSERT_TRUE(caller.waitFor(kMainMenuPrompt));
      ASSERT_NO_FATAL_FAILURE(leaveFromTheMainMenu(caller));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedDatabase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace
}  // namespace hrmd::testing
