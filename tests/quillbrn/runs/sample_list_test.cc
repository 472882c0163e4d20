// The sample node list that `make demo` builds: it must build cleanly and
// hold the awkward cases the door's searches and screens are tried on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/node_database.h"
#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/runs/builder.h"
#include "support/failing_files.h"
#include "support/key_search.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(HRMD_SOURCE_DIR) / "data/sample/SAMPLE.LST";

std::string sampleText() {
  std::ifstream in(kSample, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SampleListTest, IsACheckedNodeListWithCrLfLinesAndCtrlZ) {
  std::string text = sampleText();
  ASSERT_FALSE(text.empty()) << kSample;
  EXPECT_EQ(text.back(), '\x1a');
  for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) {
    ASSERT_EQ(text[p - 1], '\r') << "byte " << p;
  }
  EXPECT_TRUE(checkNodeList(text).matches());
  std::set<std::string> keywords;
  bool lowerCaseName = false;
  for (std::string_view line : splitListLines(text)) {
    if (line.empty() || line[0] == ';') continue;
    keywords.insert(std::string(line.substr(0, line.find(','))));
    size_t name = line.find(',', line.find(',') + 1) + 1;
    if (line[name] >= 'a' && line[name] <= 'z') lowerCaseName = true;
  }
  EXPECT_EQ(keywords,
            (std::set<std::string>{"", "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"}));
  EXPECT_TRUE(lowerCaseName);
}

TEST(SampleListTest, BuildsWithoutWarningsIntoADatabaseTheDoorCanSearch) {
  testing::ScratchDirectory dir;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runQuillbrn({"--country", "1", kSample.string()}, out, err, 0), kExitBuilt);
  EXPECT_EQ(err.str(), "");
  // Nothing skipped: the summary has no line for it.
  EXPECT_EQ(out.str().find("skipped"), std::string::npos) << out.str();
  hrmd::testing::TestDatabase db;
  db.openNodeDatabase(kClassicLayout);
  EXPECT_GE(db.recordCount(), 280);
  EXPECT_LE(db.recordCount(), 360);

  // Cities that begin alike, in several cases, all found by "dal".
  IndexBuffer buffer;
  std::set<std::string> cities;
  for (int n : testing::doorSearch(db, SortKey::kCity, "dal", buffer)) {
    cities.insert(db.readNodeRecord(n).field[5]);
  }
  for (const char* city : {"Dallas TX    ", "DALLAS TX    ", "dallas tx    ", "Dalton TX    ",
                           "Dale City TX ", "Dalhart TX   ", "Daleville TX ", "Dalworthingto"}) {
    EXPECT_TRUE(cities.count(city)) << city;
  }
  EXPECT_FALSE(testing::doorSearch(db, SortKey::kBaud, " 96", buffer).empty());
  EXPECT_FALSE(testing::doorSearch(db, SortKey::kPhone, "999-555-01", buffer).empty());
  EXPECT_FALSE(testing::doorSearch(db, SortKey::kNet, "12", buffer).empty());
}

// The sample under a real list's name (an upgrade unpacked over the
// sysop's list, a cron line left at the guide's first try) is told for
// what it is, by a plain build and by --from alike.
TEST(SampleListTest, ASummarySaysWhenTheListReadIsTheSampleWhateverItsName) {
  testing::ScratchDirectory dir;
  const std::string sample =
      "the fictional sample list of Friday, January 2, 2026 (its boards are invented; give "
      "quillbrn your network's node list for a database callers can use)";
  dir.write("NODELIST.BBS", sampleText());
  fs::create_directory("in");
  dir.write("in/NODELIST.002", sampleText());
  struct Row {
    std::vector<std::string> args;
    std::string firstLine;
  };
  for (const Row& row : {Row{{"--country", "1"}, "quillbrn: read NODELIST.BBS, " + sample},
                         Row{{"--country", "1", "--from", "in", "-o", "."},
                             "quillbrn: started from in/NODELIST.002, " + sample}}) {
    const Outcome run = quillbrn(row.args);
    ASSERT_EQ(run.status, kExitBuilt) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), row.firstLine);
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
