#include "terminal/stream_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "door/door.h"
#include "host/end_of_call.h"
#include "host/operation_failed.h"
#include "support/fake_clock.h"
#include "support/memory_transport.h"
#include "support/recording_console.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

constexpr const char* kEsc = "\x1b";

struct HostFixture {
  explicit HostFixture(bool ansi = true, int16_t minutes = 45, bool telnet = false,
                       bool utf8 = false)
      : HostFixture(options(ansi, minutes, telnet, utf8)) {}
  explicit HostFixture(StreamHostOptions options)
      : transport(clock), host(session, transport, clock, withStop(options)) {
    host.startSession();
  }
  static StreamHostOptions options(bool ansi, int16_t minutes = 45, bool telnet = false,
                                   bool utf8 = false) {
    StreamHostOptions o;
    o.values = {"Ann Caller", "Test BBS", "Sam", "Sysop", minutes, ansi};
    o.telnet = telnet;
    o.utf8 = utf8;
    return o;
  }
  StreamHostOptions withStop(StreamHostOptions o) {
    o.stopRequested = [this] { return stop; };
    return o;
  }
  void write(int colour, const std::string& text) {
    session.colour = colour;
    session.outputText = text;
    host.write();
  }
  void writeLine(int colour, const std::string& text) {
    session.colour = colour;
    session.outputText = text;
    host.writeLine();
  }
  // Everything sent so far, the frame gathered since the last wait
  // included.
  const std::string& sent() {
    host.flush();
    return transport.output();
  }
  // Everything sent since the last call, shown on a fresh 80-column screen.
  VtermScreen& screen() {
    host.flush();
    vterm.feed(transport.takeOutput());
    return vterm;
  }

  FakeClock clock;
  MemoryTransport transport;
  DoorSession session;
  bool stop = false;
  StreamHost host;
  VtermScreen vterm;
};

CallEnd endOf(auto&& operation) {
  try {
    operation();
  } catch (const EndOfCall& end) {
    return end.reason;
  }
  ADD_FAILURE() << "the call did not end";
  return CallEnd::kIdleTimeOut;
}

TEST(StreamHostStart, FillsTheSessionValuesAndIsReady) {
  HostFixture f;
  EXPECT_EQ(f.session.callerName, "Ann Caller");
  EXPECT_EQ(f.session.bbsName, "Test BBS");
  EXPECT_EQ(f.session.sysopFirstName, "Sam");
  EXPECT_EQ(f.session.sysopLastName, "Sysop");
  EXPECT_EQ(f.session.minutesLeft, 45);
  EXPECT_EQ(f.session.colourOn, 1);
  EXPECT_EQ(f.session.hostReady, 1);
  EXPECT_EQ(f.sent(), "");
  HostFixture plain(false);
  EXPECT_EQ(plain.session.colourOn, 0);
}

TEST(StreamHostOutput, ColourCodesOnlyWhenTheColourOfSentTextChanges) {
  struct Print {
    int colourOn;
    int colour;
    std::string text;
  };
  const struct {
    const char* name;
    bool ansi;
    std::vector<Print> prints;
    std::string sent;
  } cases[] = {
      {"colours on",
       true,
       {{1, 5, "A"}, {1, 5, "B"}, {1, 2, "C"}, {1, 7, ""}, {1, 2, "D"}},
       "\x1b[1;35mAB\x1b[1;32mCD"},
      {"colour off from the start sends nothing", true, {{0, 5, "A"}, {0, 2, "B"}}, "AB"},
      {"turning colour off resets once, turning it on sends the colour again",
       true,
       {{1, 6, "A"}, {0, 6, "B"}, {0, 3, "C"}, {1, 3, "D"}},
       "\x1b[1;36mA\x1b[0mBC\x1b[1;33mD"},
      {"no ANSI: no escape sequence whatever colourOn says",
       false,
       {{1, 5, "A"}, {1, 2, "B"}, {0, 3, "C"}},
       "ABC"},
  };
  for (const auto& c : cases) {
    HostFixture f(c.ansi);
    for (const Print& p : c.prints) {
      f.session.colourOn = p.colourOn;
      f.write(p.colour, p.text);
    }
    EXPECT_EQ(f.sent(), c.sent) << c.name;
  }
}

TEST(StreamHostOutput, LineEndsClearAndAlert) {
  HostFixture f;
  f.session.colourOn = 0;
  f.writeLine(7, "x");
  f.writeLine(7, "");
  f.session.outputText = "y";
  int count = 2;
  f.host.writeLines(count);
  f.session.alertNext = 1;
  f.write(7, "");
  f.host.clearScreen();
  EXPECT_EQ(f.sent(), "x\r\n\r\ny\r\n\r\n\a\x1b[2J\x1b[H");
  EXPECT_EQ(f.session.alertNext, 0);

  HostFixture plain(false);
  plain.host.clearScreen();
  EXPECT_EQ(plain.sent(), "\f");
}

TEST(StreamHostOutput, CentringRoundsDownAndIsClearedByEachPrint) {
  const struct {
    size_t length;
    size_t spaces;
  } cases[] = {{3, 38}, {4, 38}, {0, 40}, {78, 1}, {79, 0}, {80, 0}, {95, 0}};
  for (const auto& c : cases) {
    HostFixture f;
    f.session.colourOn = 0;
    f.session.centreNext = 1;
    f.write(7, std::string(c.length, 'x'));
    EXPECT_EQ(f.sent(), std::string(c.spaces, ' ') + std::string(c.length, 'x')) << c.length;
    EXPECT_EQ(f.session.centreNext, 0);
    EXPECT_TRUE(f.session.outputText.empty());
    f.write(7, "y");
    EXPECT_EQ(f.sent().back(), 'y');
    EXPECT_EQ(f.sent().size(), c.spaces + c.length + 1);
  }
}

TEST(StreamHostOutput, WhatTheCallerSees) {
  HostFixture f;
  f.session.centreNext = 1;
  f.writeLine(5, "Test BBS");
  f.write(6, "  12");
  f.writeLine(2, " records");
  VtermScreen& screen = f.screen();
  EXPECT_EQ(screen.row(0), std::string(36, ' ') + "Test BBS");
  EXPECT_EQ(screen.colourAt(0, 36), 5);
  EXPECT_TRUE(screen.boldAt(0, 36));
  EXPECT_EQ(screen.row(1), "  12 records");
  EXPECT_EQ(screen.colourAt(1, 2), 6);
  EXPECT_EQ(screen.colourAt(1, 5), 2);
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorCol(), 0);
}

TEST(StreamHostOutput, TelnetDoublesByte255AndUtf8TranslatesCodePage437) {
  HostFixture telnet(true, 45, true, false);
  telnet.session.colourOn = 0;
  telnet.write(7,
               "a\xff"
               "b");
  EXPECT_EQ(telnet.sent(),
            "a\xff\xff"
            "b");

  HostFixture utf8(true, 45, false, true);
  utf8.session.colourOn = 0;
  utf8.write(7, "Z\x81rich \xc9\xcd\xbb");  // "Zürich ╔═╗"
  EXPECT_EQ(utf8.sent(), "Z\xc3\xbcrich \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");

  // Typed on a UTF-8 terminal: the line holds the code page 437 byte, the
  // echo is the character again.
  utf8.transport.clearOutput();
  utf8.transport.input("\xc3\xbc");
  utf8.host.pollLineKey();
  EXPECT_EQ(utf8.session.lineText, "\x81");
  EXPECT_EQ(utf8.sent(), "\xc3\xbc");

  HostFixture raw;
  raw.session.colourOn = 0;
  raw.write(7, "Z\x81rich\xff");
  EXPECT_EQ(raw.sent(), "Z\x81rich\xff");
}

TEST(StreamHostInput, PollsSleepUntilTheWakeTimeAndDeliverKeysAsTyped) {
  HostFixture f;
  const double start = f.clock.now();
  // No wake time given: a look at the input only.
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "");
  EXPECT_EQ(f.clock.now(), start);
  f.host.wakeBy(start + 42);
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "");
  EXPECT_EQ(f.clock.now(), start + 42);
  EXPECT_EQ(f.clock.deadlines().back(), start + 42);

  f.host.wakeBy(start + 100);
  f.transport.input("a\r\n\x1b[A", 3);
  std::vector<std::string> keys;
  for (int i = 0; i < 3; ++i) {
    f.host.pollKey();
    keys.push_back(f.session.keyText);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "\r", "\x1b[A"}));
  EXPECT_EQ(f.clock.now(), start + 45);  // woken by the key
  EXPECT_EQ(f.sent(), "");               // pollKey echoes nothing
}

TEST(StreamHostInput, ALoneEscIsAKeyFiftyMillisecondsLater) {
  HostFixture f;
  f.host.wakeBy(f.clock.now() + 100);
  f.transport.input("\x1b");
  const double start = f.clock.now();
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "\x1b");
  EXPECT_NEAR(f.clock.now() - start, InputDecoder::kEscapeWaitSeconds, 1e-9);
  EXPECT_NEAR(f.clock.deadlines().back() - start, InputDecoder::kEscapeWaitSeconds, 1e-9);
}

TEST(StreamHostInput, PollLineKeyEditsAndEchoes) {
  HostFixture f;
  f.session.colour = 2;
  const struct {
    const char* bytes;
    const char* key;
    const char* line;
  } steps[] = {
      {"d", "d", "d"},        {"a", "a", "da"},           {"x", "x", "dax"},
      {"\x7f", "\x7f", "da"}, {"\x1b[D", "\x1b[D", "da"}, {"\x01", "\x01", "da"},
      {"l", "l", "dal"},      {"\b", "\b", "da"},         {"\b", "\b", "d"},
      {"\b", "\b", ""},       {"\b", "\b", ""},           {"\x82", "\x82", "\x82"},
      {"\r", "\r", "\x82"},
  };
  for (const auto& s : steps) {
    f.transport.input(s.bytes);
    f.host.pollLineKey();
    EXPECT_EQ(f.session.keyText, s.key) << s.bytes;
    EXPECT_EQ(f.session.lineText, s.line) << s.bytes;
  }
  EXPECT_EQ(f.sent(),
            "\x1b[1;32m"
            "dax\b \bl\b \b\b \b\b \b\x82");
  f.session.lineText = "";
  f.transport.clearOutput();
  f.transport.input("dal\b");
  for (int i = 0; i < 4; ++i) f.host.pollLineKey();
  VtermScreen& screen = f.screen();
  EXPECT_EQ(screen.row(0), "da");
  EXPECT_EQ(screen.cursorCol(), 2);
}

TEST(StreamHostInput, WaitForKeyBlocksUntilAKey) {
  HostFixture f;
  const double start = f.clock.now();
  f.transport.input("q", 12.5);
  f.host.waitForKey();
  EXPECT_EQ(f.session.keyText, "q");
  EXPECT_EQ(f.clock.now() - start, 12.5);
}

TEST(StreamHostInput, MorePromptAnswersInEitherCaseAndIsErased) {
  const struct {
    const char* key;
    const char* line;
  } cases[] = {{"n", "N"}, {"N", "N"}, {"c", "C"},   {"C", "C"},
               {"y", "y"}, {" ", " "}, {"\r", "\r"}, {"\x1b[B", "\x1b[B"}};
  for (const auto& c : cases) {
    HostFixture f;
    f.session.colour = 7;
    f.writeLine(7, "page one");
    f.transport.input(c.key, 2);
    f.host.morePrompt();
    EXPECT_EQ(f.session.lineText, c.line) << c.key;
    VtermScreen& screen = f.screen();
    EXPECT_EQ(screen.row(0), "page one");
    EXPECT_EQ(screen.row(1), "") << "the prompt is erased";
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorCol(), 0);
  }
}

TEST(StreamHostInput, MorePromptIsShownWhileItWaits) {
  HostFixture f;
  f.transport.input("n", 1);
  f.host.morePrompt();
  const std::string sent = f.sent();
  EXPECT_EQ(sent.find(std::string("\x1b[1;32m") + std::string(StreamHost::kMorePrompt)), 0u);
}

// The host's own waits keep the door's idle rule: one sleep to each
// warning, the alert, and after 300 seconds the time-out.
TEST(StreamHostInput, TheHostsOwnWaitsWarnFourTimesThenTimeOut) {
  const struct {
    const char* name;
    void (*operation)(HostFixture&);
  } cases[] = {
      {"waitForKey", [](HostFixture& f) { f.host.waitForKey(); }},
      {"morePrompt", [](HostFixture& f) { f.host.morePrompt(); }},
  };
  for (const auto& c : cases) {
    HostFixture f;
    f.session.colourOn = 0;
    const double start = f.clock.now();
    EXPECT_EQ(endOf([&] { c.operation(f); }), CallEnd::kIdleTimeOut) << c.name;
    std::vector<double> waits;
    for (double d : f.clock.deadlines()) {
      if (d > start) waits.push_back(d - start);
    }
    const std::vector<double> expected = {180.001, 210.001, 240.001, 270.001, 300.001};
    ASSERT_EQ(waits.size(), expected.size()) << c.name;
    for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 1e-6) << c.name;
    const std::string sent = f.sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 4) << c.name;
    EXPECT_TRUE(sent.ends_with("\a\a\a\a")) << c.name;
  }
  // A key before the time-out answers; the warnings given stay given.
  HostFixture f;
  f.transport.input("k", 250);
  f.host.waitForKey();
  EXPECT_EQ(f.session.keyText, "k");
  EXPECT_EQ(f.sent(), "\a\a\a");
}

TEST(StreamHostInput, TheBackstopEndsTheCallOnceAfterItsTimeWithoutAKey) {
  StreamHostOptions options = HostFixture::options(true, 45);
  options.idleLimitSeconds = 600;
  HostFixture f(options);
  const double start = f.clock.now();
  f.transport.input("a", 500);
  f.host.wakeBy(std::numeric_limits<double>::infinity());  // text typed: no idle deadline
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "a");
  EXPECT_EQ(endOf([&] { f.host.pollKey(); }), CallEnd::kIdleTimeOut);
  EXPECT_EQ(f.clock.now() - start, 1100);  // 600 seconds after the last key
  // The good-bye's own waits come after it; it does not end them again.
  f.host.wakeBy(f.clock.now() + 5);
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "");
  EXPECT_EQ(f.clock.now() - start, 1105);

  // Without the backstop only the caller's time ends such a wait.
  HostFixture off(HostFixture::options(true, 45));
  off.host.wakeBy(std::numeric_limits<double>::infinity());
  EXPECT_EQ(endOf([&] { off.host.pollKey(); }), CallEnd::kTimeUp);
}

TEST(StreamHostInput, APauseIsOneSleepAndKeepsTheKeysTypedDuringIt) {
  HostFixture f;
  f.session.colourOn = 0;
  f.write(7, "title");
  f.transport.input("k", 1);
  const double start = f.clock.now();
  f.host.pause(3);
  EXPECT_EQ(f.clock.now() - start, 3);
  EXPECT_EQ(f.transport.output(), "title");  // sent before the pause
  f.host.pollKey();
  EXPECT_EQ(f.session.keyText, "k");
}

// 2 MB of N in the pieces a read of the connection gives, then M five
// seconds later.
void flood(HostFixture& f) {
  for (int i = 0; i < 512; ++i) f.transport.input(std::string(4096, 'N'));
  f.transport.input("M", 5);
}

// The keys the door takes before the M typed after the flood.
size_t keysBeforeM(HostFixture& f) {
  size_t keys = 0;
  for (;;) {
    f.host.waitForKey();
    if (f.session.keyText == "M") return keys;
    EXPECT_EQ(f.session.keyText, "N");
    ++keys;
  }
}

TEST(StreamHostInput, AFloodOfKeysIsDroppedPastTheTypeAheadAndTheKeyAfterItIsAnswered) {
  {
    // Nothing takes keys during a pause: the type-ahead keeps the flood's
    // first keys, the rest is read and dropped.
    HostFixture f;
    flood(f);
    f.host.pause(3);
    EXPECT_EQ(f.transport.pendingInput(), 1u);
    // The type-ahead of 256 keys that the README gives the sysop.
    EXPECT_EQ(keysBeforeM(f), 256u);
  }
  {
    // A door that takes keys one by one drops most of a flood all the same,
    // and one look at the connection never reads on for ever.
    HostFixture f;
    flood(f);
    f.host.waitForKey();
    EXPECT_GT(f.transport.pendingInput(), 1u);
    EXPECT_LT(keysBeforeM(f), 2 * 1024 * 1024 / 100);
  }
}

TEST(StreamHostOutput, PrintsGoOutAsOneFrameAtTheNextWait) {
  HostFixture f;
  f.host.clearScreen();
  for (int i = 0; i < 30; ++i) f.writeLine(i % 7 + 1, "line " + std::to_string(i));
  EXPECT_EQ(f.transport.sends(), 0);
  f.host.pollKey();
  EXPECT_EQ(f.transport.sends(), 1);
  f.host.pollKey();  // nothing new: nothing sent
  EXPECT_EQ(f.transport.sends(), 1);
  // A long page goes out once it passes the frame's limit.
  f.session.colourOn = 0;
  for (int i = 0; i < 50; ++i) f.writeLine(7, std::string(99, 'x'));
  EXPECT_EQ(f.transport.sends(), 2);
  EXPECT_GE(f.transport.output().size(), StreamHost::kFrameLimit);
}

TEST(StreamHostOutput, ACallerWithoutAnsiGetsNoEscapeSequenceAtAll) {
  HostFixture f(false);
  f.write(7, "Returning to ");
  f.write(7, "Test BBS\x1b[;0;m");
  f.writeLine(2,
              "\x1b[1;31mred\x1b[0m and \x1b"
              "7saved");
  EXPECT_EQ(f.sent(), "Returning to Test BBSred and saved\r\n");
  // With ANSI the door's own sequences stay.
  HostFixture ansi;
  ansi.session.colourOn = 0;
  ansi.write(7, "x\x1b[;0;m");
  EXPECT_EQ(ansi.sent(), "x\x1b[;0;m");
}

TEST(StreamHostCall, LocalModeEndsTheLastLineBeforeTheShellPromptComesBack) {
  const struct {
    bool local;
    bool lineEnded;
    const char* sent;
  } cases[] = {
      {true, false, "Returning to Test BBS\r\n"},
      {true, true, "Returning to Test BBS\r\n"},
      {false, false, "Returning to Test BBS"},
  };
  for (const auto& c : cases) {
    StreamHostOptions options = HostFixture::options(true);
    options.local = c.local;
    HostFixture f(options);
    f.session.colourOn = 0;
    if (c.lineEnded) {
      f.writeLine(7, "Returning to Test BBS");
    } else {
      f.write(7, "Returning to Test BBS");
    }
    EXPECT_EQ(endOf([&] { f.host.endSession(); }), CallEnd::kReturnToBbs);
    EXPECT_EQ(f.transport.output(), c.sent) << c.local << c.lineEnded;
  }
}

TEST(StreamHostCall, MinutesCountDownAndTimeUpEndsTheCall) {
  HostFixture f(true, 3);
  f.write(7, "menu");
  f.clock.advance(59.9);
  f.host.pollKey();
  EXPECT_EQ(f.session.minutesLeft, 3);
  f.clock.advance(0.2);
  f.host.pollKey();
  EXPECT_EQ(f.session.minutesLeft, 2);
  f.clock.advance(60);
  f.host.checkCall();
  EXPECT_EQ(f.session.minutesLeft, 1);
  f.transport.clearOutput();
  f.clock.advance(60);
  EXPECT_EQ(endOf([&] { f.host.pollKey(); }), CallEnd::kTimeUp);
  const std::string timeUp =
      "\r\n" + std::string(StreamHost::kTimeUpLine) + "\r\n" + std::string(kEsc) + "[0m";
  EXPECT_EQ(f.sent(), timeUp);
  EXPECT_EQ(f.session.minutesLeft, 0);
  // The call stays over, and the line is not said twice.
  EXPECT_EQ(endOf([&] { f.write(7, "more"); }), CallEnd::kTimeUp);
  EXPECT_EQ(f.sent(), timeUp);
}

TEST(StreamHostCall, TimeRunsOutDuringAWait) {
  HostFixture f(true, 1);
  EXPECT_EQ(endOf([&] { f.host.waitForKey(); }), CallEnd::kTimeUp);
  EXPECT_NEAR(f.clock.now() - 1000.0, 60, 0.1);
}

TEST(StreamHostCall, HangUpEndsEveryOperationAndIsNeverAFailure) {
  const struct {
    const char* name;
    void (*operation)(HostFixture&);
  } cases[] = {
      {"pollKey", [](HostFixture& f) { f.host.pollKey(); }},
      {"pollLineKey", [](HostFixture& f) { f.host.pollLineKey(); }},
      {"waitForKey", [](HostFixture& f) { f.host.waitForKey(); }},
      {"morePrompt", [](HostFixture& f) { f.host.morePrompt(); }},
      {"write", [](HostFixture& f) { f.write(7, "text"); }},
      {"clearScreen", [](HostFixture& f) { f.host.clearScreen(); }},
      {"retryWait", [](HostFixture& f) { f.host.retryWait(3); }},
      {"checkCall", [](HostFixture& f) { f.host.checkCall(); }},
  };
  for (const auto& c : cases) {
    HostFixture f;
    f.transport.hangUp();
    EXPECT_EQ(endOf([&] { c.operation(f); }), CallEnd::kHungUp) << c.name;
  }
  // A frame that finds the caller gone.
  HostFixture f;
  f.transport.failSends(SendResult::kGone);
  f.write(7, "text");
  EXPECT_EQ(endOf([&] { f.host.pollKey(); }), CallEnd::kHungUp);
  EXPECT_EQ(endOf([&] { f.host.pollKey(); }), CallEnd::kHungUp);
}

TEST(StreamHostCall, AStopRequestEndsTheCallAtOnce) {
  HostFixture f;
  f.stop = true;
  EXPECT_EQ(endOf([&] { f.host.pollKey(); }), CallEnd::kHungUp);
  EXPECT_EQ(endOf([&] { f.host.checkCall(); }), CallEnd::kHungUp);
}

// The trap's wait sends nothing (its send could fail inside the handling
// of another failure); the frame waits for the next wait.
TEST(StreamHostCall, RetryWaitSleepsOnTheClockAndSendsNothing) {
  HostFixture f;
  f.session.colourOn = 0;
  f.write(7, "pending");
  f.host.retryWait(3);
  EXPECT_NEAR(f.clock.totalSlept(), 3, 1e-9);
  EXPECT_EQ(f.transport.sends(), 0);
  f.host.pollKey();
  EXPECT_EQ(f.transport.output(), "pending");
}

TEST(StreamHostCall, EndAndAbortLeaveTheDoor) {
  HostFixture f;
  EXPECT_EQ(endOf([&] { f.host.endSession(); }), CallEnd::kReturnToBbs);
  EXPECT_EQ(f.sent(), "");
  // An abort after a report in colour resets the colours; nothing else.
  HostFixture g;
  g.writeLine(7, "Comm Port I/O Error.");
  g.host.flush();
  g.transport.clearOutput();
  EXPECT_EQ(endOf([&] { g.host.abortSession(); }), CallEnd::kAborted);
  EXPECT_EQ(g.sent(), std::string(kEsc) + "[0m");
  EXPECT_EQ(g.session.hostReady, 0);
}

// The failure the host is prepared for, stated in the failure itself with
// the frames that failed in a row before it.
TEST(StreamHostErrors, AFrameTheCallerDoesNotTakeIs57PreparedFor57) {
  HostFixture f;
  f.transport.failSends(SendResult::kStalled, 2);
  // Where the frame goes out, its failure is the operation's; each failed
  // frame counts one more in a row.
  const auto flushFailure = [&] {
    try {
      f.host.flush();
    } catch (const OperationFailed& failure) {
      return failure;
    }
    ADD_FAILURE() << "no failure";
    return OperationFailed(0);
  };
  for (int16_t before = 0; before < 2; ++before) {
    f.write(7, "lost");  // gathered: the failure shows where the frame is sent
    const OperationFailed failure = flushFailure();
    EXPECT_EQ(failure.errorNumber(), 57);
    EXPECT_EQ(failure.prepared().marker, 57);
    EXPECT_EQ(failure.prepared().retryCount, before);
  }
  EXPECT_TRUE(f.session.outputText.empty());
  f.write(7, "sent");
  f.host.flush();
  // The colour is sent again after a failed send.
  EXPECT_EQ(f.sent(), "\x1b[1;37msent");
  // A frame that went through starts the count again.
  f.transport.failSends(SendResult::kFailed, 1);
  f.write(7, "lost");
  EXPECT_EQ(flushFailure().prepared().retryCount, 0);
  // A failed read is no frame: the host is not prepared for it.
  f.transport.failReceives(1);
  try {
    f.host.pollKey();
    ADD_FAILURE() << "no failure";
  } catch (const OperationFailed& failure) {
    EXPECT_EQ(failure.errorNumber(), 57);
    EXPECT_EQ(failure.prepared().marker, 0);
  }
}

// A failed send is found at the wait that sends the frame: the trap counts
// failed frames in a row, and the wait it continues after is abandoned.
TEST(StreamHostErrors, TheTrapContinuesAfterTenFailedFramesInARowAndReportsTheEleventh) {
  HostFixture f;
  RecordingConsole console;
  Door door(f.session, f.host, f.clock, console);
  f.transport.failSends(SendResult::kStalled, 10);
  for (int i = 0; i < 10; ++i) {
    f.session.outputText = "x";
    EXPECT_TRUE(door.write());
    f.session.outputText = "y";
    EXPECT_TRUE(door.write());
    EXPECT_FALSE(door.pollKey());
  }
  f.session.outputText = "y";
  door.write();
  EXPECT_TRUE(door.pollKey());
  EXPECT_EQ(f.transport.output(), "\x1b[1;37my");  // the failed frames are dropped whole

  f.transport.failSends(SendResult::kFailed, 100);
  for (int i = 0; i < 10; ++i) {
    f.session.outputText = "x";
    door.write();
    EXPECT_FALSE(door.pollKey());
  }
  f.session.outputText = "x";
  door.write();
  door.passLocation(1234);
  EXPECT_EQ(endOf([&] { door.pollKey(); }), CallEnd::kAborted);
  ASSERT_EQ(console.lines.size(), 3u);
  EXPECT_EQ(console.lines[0], "Comm Port I/O Error.");
  EXPECT_EQ(console.lines[2], "Error # 57 in line 1234.");
}

}  // namespace
}  // namespace hrmd::testing
