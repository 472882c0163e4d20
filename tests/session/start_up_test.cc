#include "session/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "host/end_of_call.h"
#include "session/call.h"
#include "support/failing_files.h"
#include "support/recording_console.h"
#include "support/recording_host.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

// A host that notes the identity the door had given it when it started.
class IdentityHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void startSession() override {
    identity = session().programName + "|" + session().versionText;
    RecordingHost::startSession();
  }
  std::string identity;
};

struct StartUpFixture {
  StartUpFixture()
      : host(session, clock), door(session, host, clock, console), call(door, database) {}
  // A one-record database: enough for the presence check and the open.
  void writeDatabase() {
    scratch.write("HMBBS.ALF", "A1\r\n");
    scratch.write("HRMD.DAT", std::string(95, ' '));
  }
  ScratchDirectory scratch;
  DoorSession session;
  FakeClock clock;
  IdentityHost host;
  RecordingConsole console;
  Door door;
  TestDatabase database;
  Call call;
};

TEST(StartUp, GivesTheHostItsIdentityAndReachesTheMainMenu) {
  StartUpFixture f;
  f.writeDatabase();
  EXPECT_EQ(startUp(f.call), Place::mainMenu());
  EXPECT_EQ(f.host.identity, std::string("Harrowmeldine|") + HRMD_VERSION);
  EXPECT_TRUE(f.call.database.isOpen());
  EXPECT_EQ(f.call.database.recordCount(), 1);
  // startSession comes first, then two line ends before the title.
  ASSERT_GE(f.host.ops().size(), 2u);
  EXPECT_EQ(f.host.ops()[0].name, "startSession");
  EXPECT_EQ(f.host.ops()[1], (HostOp{"writeLines", "", 7, false, false, 2}));
}

TEST(StartUp, TheBbsNameIsCutToThirtyCharacters) {
  const struct {
    size_t length;
    size_t shown;
  } cases[] = {{0, 0}, {29, 29}, {30, 30}, {31, 30}, {75, 30}};
  for (const auto& c : cases) {
    StartUpFixture f;
    f.writeDatabase();
    std::string name;
    for (size_t i = 0; i < c.length; ++i) name += static_cast<char>('A' + i % 26);
    f.host.bbsName = name;
    startUp(f.call);
    EXPECT_EQ(f.session.bbsName, name.substr(0, c.shown)) << c.length;
  }
}

TEST(StartUp, PausesOneSecondInsideTheTitleAndThreeAfterIt) {
  StartUpFixture f;
  f.writeDatabase();
  startUp(f.call);
  // All the waiting start-up does is these two pauses, in slices.
  EXPECT_NEAR(f.clock.totalSlept(), 4.0, 1e-9);
  // The title (three prints and the empty line) comes before the first
  // pause; the credits after it.
  const auto& ops = f.host.ops();
  int lastTitle = -1, firstCredit = -1;
  for (int i = 0; i < static_cast<int>(ops.size()); ++i) {
    if (ops[i].text == HRMD_VERSION) lastTitle = i;
    if (ops[i].text.find("door made by") != std::string::npos) firstCredit = i;
  }
  ASSERT_GT(lastTitle, 0);
  ASSERT_GT(firstCredit, lastTitle);
}

TEST(StartUp, WithoutADatabaseTheCallerIsReturnedToTheBbs) {
  StartUpFixture f;  // empty directory
  f.host.queueKey(" ");
  try {
    startUp(f.call);
    FAIL() << "start-up went on without a database";
  } catch (const EndOfCall& end) {
    EXPECT_EQ(end.reason, CallEnd::kReturnToBbs);
  }
  EXPECT_THAT(f.host.transcript(), ::testing::HasSubstr("Notify your Sysop!"));
  EXPECT_FALSE(f.call.database.isOpen());
}

TEST(StartUp, AGroupFileWithoutTheDataFileIsReportedAsNotFound) {
  StartUpFixture f;
  f.scratch.write("HMBBS.ALF", "A1\r\n");
  try {
    startUp(f.call);
    FAIL() << "start-up went on without HRMD.DAT";
  } catch (const EndOfCall& end) {
    EXPECT_EQ(end.reason, CallEnd::kAborted);
  }
  std::vector<std::string> lines;
  for (const HostOp& op : f.host.ops()) {
    if (op.name == "writeLine") lines.push_back(op.text);
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
              ElementsAre("File not found.",
                          "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
                          "Error # 53 in line 130."));
}

// A data file that opens but cannot be measured or has gone bad: the trap
// reports it at the open, as any failure of the data file.
TEST(StartUp, ADataFileThatCannotBeMeasuredIsReportedAtTheOpen) {
  const struct {
    const char* name;
    int err;
    const char* message;
    const char* where;
  } cases[] = {
      {"a disk error", EIO, "Comm Port I/O Error.", "Error # 57 in line 130."},
      {"permission", EACCES, "Permission denied.", "Error # 70 in line 130."},
      {"anything else", EOVERFLOW, "Path/File access error.", "Error # 75 in line 130."},
  };
  for (const auto& c : cases) {
    StartUpFixture f;
    f.writeDatabase();
    f.database.disk.failStat("HRMD.DAT", c.err);
    try {
      startUp(f.call);
      ADD_FAILURE() << c.name << ": start-up went on";
    } catch (const EndOfCall& end) {
      EXPECT_EQ(end.reason, CallEnd::kAborted) << c.name;
    }
    std::vector<std::string> lines;
    for (const HostOp& op : f.host.ops()) {
      if (op.name == "writeLine") lines.push_back(op.text);
    }
    ASSERT_GE(lines.size(), 3u) << c.name;
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre(c.message,
                            "Please notify SysOp: Program failure in Main Module of Harrowmeldine.",
                            c.where))
        << c.name;
    EXPECT_FALSE(f.call.database.isOpen()) << c.name;
    EXPECT_EQ(f.database.disk.openCount(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace hrmd::testing
