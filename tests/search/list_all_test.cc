#include "search/list_all.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "door/line_routines.h"
#include "search/selection_list.h"
#include "search/test_database.h"
#include "support/door_fixture.h"
#include "support/failing_files.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

TEST(SelectionList, NeverHoldsMoreThanItsCapacity) {
  SelectionList selection;
  EXPECT_FALSE(selection.append(1));  // none before it is sized
  const int capacity = kClassicLayout.recordCapacity;
  selection.setCapacity(capacity);
  for (int n = 1; n <= capacity; ++n) ASSERT_TRUE(selection.append(n));
  EXPECT_FALSE(selection.append(1));
  EXPECT_EQ(selection.count(), capacity);
  EXPECT_EQ(selection.at(capacity), capacity);
}

std::vector<TestNode> boards(int count) {
  std::vector<TestNode> out;
  for (int n = 1; n <= count; ++n) {
    // Nets in falling order, so the NET order differs from the file's.
    out.push_back({std::to_string(900 - n), std::to_string(n),
                   "999-555-" + std::to_string(1000 + n), " 96", "City " + std::to_string(n),
                   "Board", "A Sysop", "Sysop"});
  }
  return out;
}

struct ListAllTest : ::testing::Test {
  ScratchDirectory dir;
  DoorFixture f;
};

TEST_F(ListAllTest, SelectsEveryRecordInThePositionFileOrder) {
  const std::vector<TestNode> nodes = boards(120);
  writeTestDatabase(nodes);
  f.openDatabase();
  EXPECT_EQ(f.run(Place::listAll(SortKey::kNet)), Place::browse());
  ASSERT_EQ(f.selection().records.count(), 120);
  const std::vector<int> order = keyOrder(nodes, SortKey::kNet);
  EXPECT_EQ(order.front(), 120);
  for (int p = 1; p <= 120; ++p) EXPECT_EQ(f.selection().records.at(p), order[p - 1]);
  EXPECT_EQ(f.selection().origin, Place::keyMenu(SortKey::kNet));
  EXPECT_EQ(f.selection().key, SortKey::kNet);
  EXPECT_EQ(f.lines()[2], spaces(29) + "Working! Please Wait!");  // two line ends first
}

TEST_F(ListAllTest, BrowsesOnlyThePositionsThatHoldRecordNumbers) {
  writeTestDatabase(boards(10));
  f.openDatabase();
  // More entries than records: the surplus is not browsed.
  writeFile("CITY.NDX", std::string(12 * 4, ' ').replace(0, 10 * 4, [] {
    std::string s;
    for (int n = 10; n >= 1; --n) s += positionEntry(n);
    return s;
  }()));
  EXPECT_EQ(f.run(Place::listAll(SortKey::kCity)), Place::browse());
  EXPECT_EQ(f.selection().records.count(), 10);
  EXPECT_EQ(f.selection().records.at(10), 1);
  // Fewer entries than records: the count is the entries there are, so the browser
  // never reaches a position that was never filled.
  writeFile("BBS.NDX", positionEntry(4) + positionEntry(2) + positionEntry(9));
  EXPECT_EQ(f.run(Place::listAll(SortKey::kBbs)), Place::browse());
  EXPECT_EQ(f.selection().records.count(), 3);
  EXPECT_EQ(f.selection().records.at(3), 9);
}

TEST_F(ListAllTest, AnEmptyPositionFileShowsTheNoMatchNoticeAndTheMenu) {
  writeTestDatabase(boards(3));
  f.openDatabase();
  writeFile("NODE.NDX", "");
  f.host.queueKey(" ");
  EXPECT_EQ(f.run(Place::listAll(SortKey::kNode)), Place::keyMenu(SortKey::kNode));
  EXPECT_EQ(f.selection().records.count(), 0);
  const std::vector<std::string> lines = f.lines();
  EXPECT_EQ(lines[lines.size() - 3], spaces(25) + "There are no matches for <BEL>Node");
  EXPECT_EQ(f.host.ops().back().name, "waitForKey");
}

TEST_F(ListAllTest, AMissingPositionFileIsReported) {
  writeTestDatabase(boards(3));
  f.openDatabase();
  std::filesystem::remove("SYSOP.NDX");
  EXPECT_TRUE(f.endsWith(Place::listAll(SortKey::kSysop), CallEnd::kAborted));
  EXPECT_NE(f.host.transcript().find("Error # 53 in line 810.\n"), std::string::npos);
  // Abandoned by the trap instead: back to the key's menu.
  f.database.disk.failOpenAsPreparedMissing("SYSOP.NDX");
  EXPECT_EQ(f.run(Place::listAll(SortKey::kSysop)), Place::keyMenu(SortKey::kSysop));
}

TEST_F(ListAllTest, APositionFileThatFailsAsItIsMeasuredOrReadIsReported) {
  const struct {
    const char* name;
    void (*breakIt)(FailingFiles&);
    const char* message;
    const char* where;
  } cases[] = {
      {"measured", [](FailingFiles& disk) { disk.failStat("SYSOP.NDX", EIO); },
       "Comm Port I/O Error.", "Error # 57 in line 810."},
      {"read", [](FailingFiles& disk) { disk.failReads("SYSOP.NDX", EIO); }, "Comm Port I/O Error.",
       "Error # 57 in line 810."},
      {"cut short", [](FailingFiles& disk) { disk.cutReads("SYSOP.NDX"); },
       "Input past end of file.", "Error # 62 in line 810."},
  };
  writeTestDatabase(boards(3));
  for (const auto& c : cases) {
    DoorFixture d;
    d.openDatabase();
    c.breakIt(d.database.disk);
    EXPECT_TRUE(d.endsWith(Place::listAll(SortKey::kSysop), CallEnd::kAborted)) << c.name;
    const std::string shown = d.host.transcript();
    EXPECT_NE(shown.find(std::string(c.message) + "\n"), std::string::npos) << c.name;
    EXPECT_NE(shown.find(std::string(c.where) + "\n"), std::string::npos) << c.name;
    EXPECT_EQ(d.database.disk.openCount(), 1u) << c.name;  // the data file alone
  }
}

}  // namespace
}  // namespace hrmd::testing
