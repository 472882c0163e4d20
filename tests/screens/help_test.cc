#include "screens/help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/line_routines.h"
#include "host/end_of_call.h"
#include "screens/help_text.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/recording_host.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;

// A host whose more prompt leaves its answers in lineText exactly as
// given, without folding them, when `rawAnswers` holds any.
class RawAnswerHost : public RecordingHost {
 public:
  RawAnswerHost(DoorSession& session, FakeClock& clock)
      : RecordingHost(session, clock), session_(session) {}
  std::deque<std::string> rawAnswers;
  void morePrompt() override {
    RecordingHost::morePrompt();
    if (rawAnswers.empty()) return;
    session_.lineText = rawAnswers.front();
    rawAnswers.pop_front();
  }

 private:
  DoorSession& session_;
};

struct HelpFixture {
  HelpFixture() : host(session, clock), door(session, host, clock, console) {
    session.hostReady = 1;
    session.minutesLeft = 45;
    session.colour = 3;  // the calling screen's last colour
  }
  std::vector<int> titleColours() const {
    std::vector<int> colours;
    for (const HostOp& op : host.ops()) {
      if (op.text == kHelpTitle) colours.push_back(op.colour);
    }
    return colours;
  }
  int bareAlerts() const {
    int n = 0;
    for (const HostOp& op : host.ops()) n += op.alert && op.text.empty() ? 1 : 0;
    return n;
  }
  DoorSession session;
  FakeClock clock;
  RawAnswerHost host;
  RecordingConsole console;
  Door door;
};

// What the host should receive for a run of the help described by `steps`:
// T the title, 1 to 4 a page, M a more prompt answered with the next of
// `answers`, Q the closing prompt. Built from the page tables, keeping the
// current colour as the door does.
std::vector<HostOp> expectedOps(const std::string& steps, std::deque<std::string> answers,
                                int colour, int minutes) {
  std::vector<HostOp> ops;
  for (char step : steps) {
    if (step == 'T') {
      ops.push_back(op("clearScreen", "", colour));
      ops.push_back(op("writeLines", std::string(kHelpTitle), colour).centred().lineEnds(2));
    } else if (step == 'M') {
      ops.push_back(op("morePrompt", answers.front(), 0));
      answers.pop_front();
    } else if (step == 'Q') {
      colour = 2;
      ops.push_back(op("write", "Press <ENTER> to repeat Help or <E> to end...", 2).centred());
    } else {
      for (const HelpLine& line : helpPage(step - '0')) {
        for (size_t i = 0; i < line.pieces.size(); ++i) {
          const HelpPiece& piece = line.pieces[i];
          colour = piece.colour;
          std::string text =
              std::string(piece.lead, ' ') +
              (piece.minutesLeft ? std::to_string(minutes) : std::string(piece.text));
          if (i + 1 < line.pieces.size()) {
            ops.push_back(op("write", text, colour));
          } else if (line.end == HelpLineEnd::kParagraph) {
            ops.push_back(op("writeLines", text, colour).lineEnds(2));
          } else {
            ops.push_back(op("writeLine", text, colour));
          }
        }
      }
    }
  }
  return ops;
}

TEST(ShowHelp, FollowsTheMorePromptAndClosingPromptAnswers) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // more-prompt answers and closing-prompt keys
    std::string steps;
    std::vector<std::string> answers;  // as the host leaves them in lineText
  } cases[] = {
      {"N at the first prompt", {"N"}, "T1M", {"N"}},
      {"C at the first prompt", {"C"}, "T1M234", {"C"}},
      {"N at the second prompt", {"Y", "N"}, "T1MT2M", {"Y", "N"}},
      {"C at the second prompt", {"\r", "C"}, "T1MT2M34", {"\r", "C"}},
      {"C at the third prompt", {"x", "y", "C"}, "T1MT2MT3M4", {"x", "y", "C"}},
      {"paged to the end, E", {"Y", "Y", "Y", "E"}, "T1MT2MT3MT4Q", {"Y", "Y", "Y"}},
      {"other keys ignored, then e",
       {"Y", "Y", "Y", "N", " ", "c", "\x1b[A", "e"},
       "T1MT2MT3MT4Q",
       {"Y", "Y", "Y"}},
      {"Enter repeats from page 1",
       {"Y", "Y", "Y", "\r", "Y", "N"},
       "T1MT2MT3MT4QT1MT2M",
       {"Y", "Y", "Y", "Y", "N"}},
      {"Enter, then C after a repeat",
       {"Y", "Y", "Y", "\r", "C"},
       "T1MT2MT3MT4QT1M234",
       {"Y", "Y", "Y", "C"}},
  };
  for (const Case& c : cases) {
    HelpFixture f;
    for (const std::string& key : c.keys) f.host.queueKey(key);
    showHelp(f.door);
    EXPECT_EQ(f.host.ops(), expectedOps(c.steps, {c.answers.begin(), c.answers.end()}, 3, 45))
        << c.name;
  }
}

TEST(ShowHelp, OnlyCapitalNAndCAreAnswers) {
  // A host that does not fold the key: "n" and "c" go on like any other
  // answer, with the title and the next page.
  HelpFixture f;
  f.host.queueKeys("xxx");
  f.host.rawAnswers = {"n", "c", ""};
  f.host.queueKey("E");
  showHelp(f.door);
  EXPECT_EQ(f.titleColours().size(), 4u);
  EXPECT_EQ(f.host.ops().back(),
            op("write", "Press <ENTER> to repeat Help or <E> to end...", 2).centred());
}

TEST(ShowHelp, TheTitleTakesTheColourThePreviousOutputLeft) {
  HelpFixture f;
  f.session.colour = 6;
  f.host.queueKeys("yyy\r");
  f.host.queueKey("N");
  showHelp(f.door);
  // The caller's colour, then page 1's, page 2's and page 3's last colour,
  // then the closing prompt's.
  EXPECT_THAT(f.titleColours(), ElementsAre(6, 1, 5, 5, 2));
}

TEST(ShowHelp, ThePagesFillTheirScreenLines) {
  const int expected[] = {22, 20, 21, 11};
  for (int page = 1; page <= kHelpPageCount; ++page) {
    int lines = 2;  // the title and its empty line
    for (const HelpLine& line : helpPage(page)) {
      lines += line.end == HelpLineEnd::kParagraph ? 2 : 1;
      int length = 0;
      for (const HelpPiece& piece : line.pieces) {
        length += piece.lead + static_cast<int>(piece.minutesLeft ? 2 : piece.text.size());
      }
      EXPECT_LE(length, 78) << "page " << page;
    }
    EXPECT_EQ(lines, expected[page - 1]) << "page " << page;
  }
}

// The help as the caller reads it, from the transcript of one paged run.
std::vector<std::string> helpLines(int minutes) {
  HelpFixture f;
  f.session.minutesLeft = static_cast<int16_t>(minutes);
  f.host.queueKeys("yyyE");
  showHelp(f.door);
  std::vector<std::string> lines;
  std::string text = f.host.transcript();
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(ShowHelp, PageTwoDividesTheProductNameAcrossTwoLines) {
  const std::vector<std::string> lines = helpLines(45);
  const std::string line6 =
      "  Name, and (G) Sysops' Last Name. Just press your choice from the Harrowme";
  const auto at = std::find(lines.begin(), lines.end(), line6);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(line6.size(), 75u);
  EXPECT_EQ(*(at + 1), "  ldine's Main Menu.");
}

TEST(ShowHelp, PageThreeShowsTheSamplePromptWithTheCallersMinutes) {
  for (int minutes : {9, 45}) {
    HelpFixture f;
    f.session.minutesLeft = static_cast<int16_t>(minutes);
    f.host.queueKeys("yyyE");
    showHelp(f.door);
    const std::vector<HostOp>& ops = f.host.ops();
    const std::string lead = "     " + std::to_string(minutes);
    auto at = std::find_if(ops.begin(), ops.end(), [&](const HostOp& o) { return o.text == lead; });
    ASSERT_NE(at, ops.end()) << minutes;
    std::vector<HostOp> line(at, at + 7);
    EXPECT_THAT(
        line, ElementsAre(op("write", lead, 4), op("write", " min. ", 2), op("write", "Press (", 2),
                          op("write", "N, P, R, H/?, E, C, M, A", 6), op("write", "nother ", 6),
                          op("write", "option", 5), op("writeLines", ")", 5).lineEnds(2)))
        << minutes;
  }
  std::vector<std::string> lines = helpLines(9);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "     9 min. Press (N, P, R, H/?, E, C, M, Another option)"),
            lines.end());
}

TEST(ShowHelp, PageFourReadsAsTheDoorHasAlwaysShownIt) {
  const std::vector<std::string> lines = helpLines(45);
  const auto at = std::find(lines.begin(), lines.end(),
                            "     Searching for records beginning/ending messages:");
  ASSERT_NE(at, lines.end());
  EXPECT_THAT(
      std::vector<std::string>(at, lines.end()),
      ElementsAre("     Searching for records beginning/ending messages:", "",
                  "     When you reach the last record using (N)ext the screen displays",
                  "  >>> end of search data <<< and starts over again with the first record.",
                  "  When you reach the first record using (P)revious the screen displays",
                  "  >>> start of search data <<< and starts over again with the last record.",
                  "  If you get these messages on each side of a single entry then there is",
                  "  only one match for your search criteria.", ""));
}

TEST(ShowHelp, PageOneKeepsTheDoorsOwnWording) {
  const std::vector<std::string> lines = helpLines(45);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "<CLS>( Harrowmeldine Help )");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "     A word of warning about some records in the NODELIST.BBS file that");
  EXPECT_EQ(lines[3], "  this program uses to generate it's database from. This author has no way");
  EXPECT_EQ(lines[4], "  to control this information.");
  EXPECT_EQ(lines[5], "");
}

TEST(ShowHelp, NoKeyAtTheClosingPromptGivesFourAlertsThenTheTimeOut) {
  HelpFixture f;
  f.host.queueKeys("yyy");
  bool timedOut = false;
  try {
    showHelp(f.door);
  } catch (const EndOfCall& end) {
    timedOut = end.reason == CallEnd::kIdleTimeOut;
  }
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(f.bareAlerts(), 4);
}

TEST(ShowHelp, KeysAtTheClosingPromptRestartTheIdleTimer) {
  HelpFixture f;
  f.host.queueKeys("yyy");
  for (const char* key : {"N", " ", "x"}) f.host.queueKey(key, 170);
  f.host.queueKey("E", 170);
  showHelp(f.door);
  EXPECT_EQ(f.bareAlerts(), 0);
}

}  // namespace
}  // namespace hrmd::testing
