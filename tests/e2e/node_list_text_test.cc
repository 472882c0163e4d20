// Node-list text is outside input that ends up on callers' terminals: the
// builder turns control characters into "?", and the door sends code page
// 437 letters as they are, or as UTF-8 with --utf8.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"
#include "support/scripted_caller.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

// One board whose name hides an escape sequence that would clear the
// caller's screen, and whose city holds a code page 437 letter (0x82, e
// with acute).
const std::string kNodeList =
    ";A Text Net Nodelist for Tuesday, December 22, 2026 -- Day number 356 : 00000\r\n"
    "Host,100,Evil\x1b[2JBoard,Caf\x82_Town,Ann_Lee,1-999-555-0101,9600,CM\r\n";

class NodeListText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ + "/NODELIST.BBS", std::ios::binary) << kNodeList;
    const std::string command = "cd '" + dir_ + "' && '" + HRMD_QUILLBRN_BINARY +
                                "' --country 1 NODELIST.BBS >summary.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir_ + "/summary.txt");
    summary_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts the door, lists every board by BBS name, and returns what the
  // caller was sent for the record screen.
  std::string recordScreen(const std::vector<std::string>& extra) {
    CallerStart start;
    start.argv = {HRMD_DOOR_BINARY, "-L", "--caller", "Text Caller", "--bbs-name", "Text BBS"};
    start.argv.insert(start.argv.end(), extra.begin(), extra.end());
    start.directory = dir_;
    ScriptedCaller door(start);
    EXPECT_TRUE(door.waitForRaw("Press Choice  (A to J)", 20));
    door.send("F");
    EXPECT_TRUE(door.waitForRaw("Press Choice (1 to 4)"));
    door.mark();
    door.send("1");
    EXPECT_TRUE(door.waitForRaw("BBS Name)"));
    const std::string shown = door.output().substr(door.output().rfind("Records Selected"));
    door.hangUp();
    EXPECT_EQ(door.waitExit(), 3);
    return shown;
  }

  ScratchDirectory scratch_{Cwd::kKeep};
  const std::string dir_ = scratch_.path().string();
  std::string summary_;
};

TEST_F(NodeListText, AnEscapeInAFieldShowsAsAQuestionMark) {
  EXPECT_NE(summary_.find("control"), std::string::npos) << summary_;
  const std::string shown = recordScreen({});
  EXPECT_NE(shown.find("Evil?[2JBoard"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos) << "the name cleared the caller's screen";
  VtermScreen screen;
  screen.feed(shown);
  EXPECT_GE(screen.findRow("Evil?[2JBoard"), 0) << screen.text();
}

TEST_F(NodeListText, ACodePage437LetterIsSentAsItIsOrAsUtf8) {
  const std::string plain = recordScreen({});
  EXPECT_NE(plain.find("Caf\x82 Town"), std::string::npos) << plain;
  const std::string utf8 = recordScreen({"--utf8"});
  EXPECT_NE(utf8.find("Caf\xc3\xa9 Town"), std::string::npos) << utf8;
  EXPECT_EQ(utf8.find('\x82'), std::string::npos);
}

}  // namespace
}  // namespace hrmd::testing
