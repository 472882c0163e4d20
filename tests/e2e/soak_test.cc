// A long call on the real door: a scripted caller goes through every screen
// (main menu, every key menu, list-all and searches with and without
// matches, the browser's every command, the help with its more prompts and
// closing prompt, colour, the exit question declined) for 100,000 keys,
// as fast as the door answers. The door's memory and open descriptors stay
// flat, and its screens at the end are the screens it showed at the start.
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

constexpr long kKeysInAll = 100000;
// Allowed growth of resident memory from the end of the warm-up to the
// end of the call: allocator noise, not a leak of one block per screen.
constexpr long kMemorySlackKiB = 256;

// A search by one key: a text that finds records and one that finds none.
struct KeySearch {
  SortKey key;
  std::string matching;
  std::string matchingNothing;
};

const KeySearch kSearches[] = {
    {SortKey::kNet, "130", "999"},       {SortKey::kNode, "01", "999"},
    {SortKey::kPhone, "999-555", "123"}, {SortKey::kBaud, " 96", "777"},
    {SortKey::kCity, "dal", "zzz"},      {SortKey::kBbs, "iron", "qqq"},
    {SortKey::kSysop, "smi", "xyz"},
};

std::string keyName(SortKey key) {
  return std::string(sortKeyInfo(key).displayName);
}

std::string entryTemplate(SortKey key) {
  return "(" + std::string(static_cast<size_t>(kClassicLayout.fieldWidths[keyNumber(key)]), '-') +
         ")";
}

// The minutes left change while the call goes on; everything else on a
// screen must not.
std::string withoutMinutes(const std::string& text) {
  static const std::regex minutes(R"(\d+ (min\.|minutes remaining))");
  return std::regex_replace(text, minutes, "# $1");
}

// Drives the door one key (or typed entry) at a time, waiting for each
// screen's own text before the next key, and counts the keys.
class Script {
 public:
  explicit Script(ScriptedCaller& caller) : caller_(caller) {}

  // Sends `keys` and waits for `text`.
  void step(const std::string& keys, const std::string& text) {
    if (failed_) return;
    caller_.send(keys);
    keys_ += static_cast<long>(keys.size());
    if (!caller_.waitFor(text)) {
      failed_ = true;
      ADD_FAILURE() << "after " << keys_ << " keys, the last \"" << keys << "\", no \"" << text
                    << "\"; the door sent:\n"
                    << caller_.pendingText().substr(0, 2000);
    }
  }
  // Types an entry a character at a time, each one echoed before the next.
  void type(const std::string& text) {
    for (char c : text) step(std::string(1, c), std::string(1, c));
  }
  // The screen as the caller sees it now, kept under `name` while capturing.
  void capture(const std::string& name) {
    if (failed_ || screens_ == nullptr) return;
    VtermScreen screen;
    screen.feed(caller_.screenBytes());
    (*screens_)[name] = withoutMinutes(screen.text());
  }
  void captureInto(std::map<std::string, std::string>* screens) { screens_ = screens; }

  long keys() const { return keys_; }
  bool failed() const { return failed_; }

 private:
  ScriptedCaller& caller_;
  long keys_ = 0;
  bool failed_ = false;
  std::map<std::string, std::string>* screens_ = nullptr;
};

// The help from where the caller is: the more prompts answered by any key,
// then the closing prompt's Enter (the pages once more) and E; or C at the
// first break (the pages run on, no closing prompt); or N (the help ends).
void helpPagedAndRepeated(Script& s, const std::string& helpKey) {
  s.step(helpKey, kMorePrompt);
  s.capture("help page 1");
  s.step("Y", kMorePrompt);
  s.step(" ", kMorePrompt);
  s.step("y", kHelpClosingPrompt);
  s.capture("help closing prompt");
  s.step("\r", kMorePrompt);
  s.step("Y", kMorePrompt);
  s.step("Y", kMorePrompt);
  s.step("Y", kHelpClosingPrompt);
}

// One pass through every screen, from the main menu back to it.
void onePass(Script& s) {
  s.capture("main menu");
  helpPagedAndRepeated(s, "H");
  s.step("E", kMainMenuPrompt);
  s.step("h", kMorePrompt);
  s.step("C", kMainMenuPrompt);  // the pages run on to the end
  s.step("I", kMainMenuPrompt);  // colour off
  s.capture("main menu without colour");
  s.step("i", kMainMenuPrompt);  // and on again
  s.step("J", kExitPrompt);
  s.capture("exit question");
  s.step("N", kMainMenuPrompt);
  s.step("x", "");  // a refused key changes nothing
  s.step("?", "");

  for (const KeySearch& search : kSearches) {
    const std::string key = keyName(search.key);
    const std::string menuLetter(1, static_cast<char>('A' + keyNumber(search.key) - 1));
    const std::string prompt = recordPrompt(key);
    s.step(menuLetter, kKeyMenuPrompt);
    s.capture(key + " menu");
    s.step("3", kMorePrompt);  // the help, ended at its first break
    s.step("N", kKeyMenuPrompt);

    // List-all and the browser's every command.
    s.step("1", prompt);
    for (int i = 0; i < 12; ++i) s.step("N", prompt);
    for (int i = 0; i < 14; ++i) s.step("p", prompt);  // past the start: wraps to the end
    s.step("R", prompt);
    s.capture(key + " list-all first record");
    s.step("C", prompt);  // colour off: the resume screen and the record
    s.step("c", prompt);
    s.step("?", kMorePrompt);
    s.step("C", prompt);  // the help runs on, then the record again
    helpPagedAndRepeated(s, "H");
    s.step("e", prompt);
    s.step("E", kExitPrompt);
    s.step("n", prompt);
    s.capture(key + " resumed after the exit question");
    s.step("A", kKeyMenuPrompt);

    // A search with matches: through them and past the end, then back to
    // the entry; one without matches; an empty entry back to the menu.
    s.step("2", entryTemplate(search.key));
    s.capture(key + " search entry");
    s.type(search.matching);
    s.step("\r", prompt);
    s.capture(key + " search '" + search.matching + "'");
    for (int i = 0; i < 6; ++i) s.step("n", prompt);
    s.step("P", prompt);
    s.step("a", entryTemplate(search.key));
    s.type(search.matchingNothing);
    s.step("\r", "There are no matches for " + searchTextFor(search.key, search.matchingNothing));
    s.capture(key + " no match");
    s.step(" ", entryTemplate(search.key));
    s.step("\r", kKeyMenuPrompt);
    s.step("1", prompt);
    s.step("M", kMainMenuPrompt);  // from the browser straight to the main menu
    s.step(menuLetter, kKeyMenuPrompt);
    s.step("4", kMainMenuPrompt);
  }
}

TEST(Soak, AHundredThousandKeysLeaveTheDoorAsItWas) {
  ScratchDirectory dir{Cwd::kKeep};
  ASSERT_TRUE(buildSampleDatabase(dir.path()));
  ScriptedCaller caller(localCall(dir.path()));
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt, 30));
  Script script(caller);

  std::map<std::string, std::string> first;
  std::map<std::string, std::string> last;
  script.captureInto(&first);
  onePass(script);
  script.captureInto(nullptr);
  ASSERT_FALSE(script.failed());
  const long keysPerPass = script.keys();
  const long passes = (kKeysInAll + keysPerPass - 1) / keysPerPass;
  std::printf("%ld keys a pass, %ld passes\n", keysPerPass, passes);

  // A second pass warms up whatever the door allocates once; from here on
  // the figures must stay where they are.
  onePass(script);
  ASSERT_FALSE(script.failed());
  const ProcessFigures warm = caller.figures();
  ASSERT_GT(warm.vmRssKiB, 0);
  ASSERT_GT(warm.openDescriptors, 0);
  long highestRss = warm.vmRssKiB;
  for (long pass = 2; pass < passes && !script.failed(); ++pass) {
    if (pass == passes - 1) script.captureInto(&last);
    onePass(script);
    // At the main menu no index file is open: only the data file and the
    // terminal are.
    const ProcessFigures now = caller.figures();
    highestRss = std::max(highestRss, now.vmRssKiB);
    if (now.openDescriptors != warm.openDescriptors) {
      ADD_FAILURE() << now.openDescriptors << " descriptors open after pass " << pass << ", "
                    << warm.openDescriptors << " after the warm-up";
      break;
    }
  }
  ASSERT_FALSE(script.failed());
  EXPECT_GE(script.keys(), kKeysInAll);

  const ProcessFigures end = caller.figures();
  std::printf(
      "VmRSS %ld KiB after warm-up, %ld KiB at the end (highest %ld); VmHWM %ld / %ld KiB; "
      "%d descriptors\n",
      warm.vmRssKiB, end.vmRssKiB, highestRss, warm.vmHwmKiB, end.vmHwmKiB, end.openDescriptors);
#ifndef HRMD_SANITIZED
  EXPECT_LE(end.vmRssKiB, warm.vmRssKiB + kMemorySlackKiB);
  EXPECT_LE(highestRss, warm.vmRssKiB + kMemorySlackKiB);
  EXPECT_LE(end.vmHwmKiB, warm.vmHwmKiB + kMemorySlackKiB);
#else
  // AddressSanitizer keeps freed memory in quarantine on purpose, so the
  // door's memory is only held flat in the plain build.
#endif
  EXPECT_EQ(end.openDescriptors, warm.openDescriptors);

  // Every screen of the last pass is the screen of the first.
  ASSERT_EQ(last.size(), first.size());
  for (const auto& [name, text] : first) {
    EXPECT_EQ(last[name], text) << name;
  }
  // And a few of them are what the caller must read.
  const std::string& menu = last["main menu"];
  EXPECT_NE(menu.find("                            Harrow Test BBS presents\n"), std::string::npos)
      << menu;
  EXPECT_NE(menu.find("\n                         (J) Return to Harrow Test BBS\n"),
            std::string::npos)
      << menu;
  EXPECT_NE(menu.find("(Ann Caller, you have # minutes remaining)"), std::string::npos) << menu;
  const std::string& netMenu = last["Net menu"];
  EXPECT_NE(netMenu.find("                           ( Harrowmeldine - By Net )\n"),
            std::string::npos)
      << netMenu;
  EXPECT_NE(netMenu.find("Total Records in database: 320"), std::string::npos) << netMenu;
  EXPECT_EQ(last["Net list-all first record"],
            "\n"
            "=============================\n"
            "    Records Selected: 320\n"
            "    Sorted by: Net\n"
            "=============================\n"
            "\n"
            "Net    Node     Phone Number     Baud     Selection #\n"
            "001    000      999-555-0100      9600    1 of 320\n"
            "City            BBS Name                  Sysop Name\n"
            "Dallas TX       Harrow Zone Coordina      Sam Sysop\n"
            "\n"
            "# min. Press (N, P, R, H/?, E, C, M, Another Net)");
  EXPECT_NE(last["exit question"].find("Are you sure you want to exit Harrowmeldine?"),
            std::string::npos);
  EXPECT_NE(last["City no match"].find("There are no matches for ZZZ"), std::string::npos)
      << last["City no match"];

  // The caller leaves at last, and the door goes back to the BBS.
  caller.send("J");
  ASSERT_TRUE(caller.waitFor(kExitPrompt));
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor("Good-bye"));
  ASSERT_TRUE(caller.waitFor(std::string("Returning to ") + kBbsName));
  EXPECT_EQ(caller.waitExit(), 0);
}

}  // namespace
}  // namespace hrmd::testing
