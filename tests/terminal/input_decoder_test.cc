#include "terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace hrmd::testing {
namespace {

std::vector<std::string> keysOf(InputDecoder& decoder) {
  std::vector<std::string> keys;
  std::string key;
  while (decoder.takeKey(key)) keys.push_back(key);
  return keys;
}

// Every chunk is fed at once, then the keys are taken after the escape
// wait, so a sequence cut short shows as what it was.
std::vector<std::string> decode(const std::vector<std::string>& chunks, bool telnet = false,
                                bool utf8 = false) {
  FakeClock clock;
  InputDecoder decoder(clock, telnet, utf8);
  std::vector<std::string> keys;
  for (const std::string& chunk : chunks) {
    decoder.feed(chunk);
    for (const std::string& key : keysOf(decoder)) keys.push_back(key);
  }
  clock.advance(InputDecoder::kEscapeWaitSeconds);
  for (const std::string& key : keysOf(decoder)) keys.push_back(key);
  return keys;
}

using Keys = std::vector<std::string>;
using namespace std::string_literals;

TEST(InputDecoder, EnterFormsAreOneCarriageReturn) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    Keys keys;
  } cases[] = {
      {"CR", {"a\rb"}, {"a", "\r", "b"}},
      {"CR LF", {"a\r\nb"}, {"a", "\r", "b"}},
      {"CR NUL", {std::string("a\r\0b", 4)}, {"a", "\r", "b"}},
      {"lone LF", {"a\nb"}, {"a", "\r", "b"}},
      {"CR LF split between reads", {"a\r", "\nb"}, {"a", "\r", "b"}},
      {"two Enters CR CR", {"\r\r"}, {"\r", "\r"}},
      {"two Enters CR LF CR LF", {"\r\n\r\n"}, {"\r", "\r"}},
      {"LF CR is two", {"\n\r"}, {"\r", "\r"}},
      {"LF LF is two", {"\n\n"}, {"\r", "\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.chunks), c.keys) << c.name;
}

TEST(InputDecoder, EscapeSequencesAreWholeKeys) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    Keys keys;
  } cases[] = {
      {"arrow keys", {"\x1b[A\x1b[B"}, {"\x1b[A", "\x1b[B"}},
      {"with parameters",
       {"\x1b[1;5C"
        "x"},
       {"\x1b[1;5C", "x"}},
      {"function key", {"\x1b[15~"}, {"\x1b[15~"}},
      {"SS3", {"\x1bOP\x1bOA"}, {"\x1bOP", "\x1bOA"}},
      {"ESC and one char", {"\x1bxq"}, {"\x1bx", "q"}},
      {"split between reads", {"\x1b", "[", "2", "~"}, {"\x1b[2~"}},
      {"lone ESC after the wait", {"\x1b"}, {"\x1b"}},
      {"ESC ESC", {"\x1b\x1b[A"}, {"\x1b", "\x1b[A"}},
      {"ESC then Enter", {"\x1b\r"}, {"\x1b", "\r"}},
      {"sequence broken by a control byte", {"\x1b[1\rz"}, {"\x1b[1", "\r", "z"}},
      {"sequence cut short", {"\x1b["}, {"\x1b["}},
      {"overlong sequence is given up",
       {"\x1b[" + std::string(30, '1') + "m"},
       [] {
         Keys keys{"\x1b[" + std::string(22, '1')};
         for (int i = 0; i < 8; ++i) keys.push_back("1");
         keys.push_back("m");
         return keys;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.chunks), c.keys) << c.name;
}

TEST(InputDecoder, ALoneEscWaitsForTheRestOfASequence) {
  FakeClock clock;
  InputDecoder decoder(clock, false);
  std::string key;
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.takeKey(key));
  EXPECT_TRUE(decoder.sequencePending());
  clock.advance(0.049);
  EXPECT_FALSE(decoder.takeKey(key));
  clock.advance(0.001);
  ASSERT_TRUE(decoder.takeKey(key));
  EXPECT_EQ(key, "\x1b");
  EXPECT_FALSE(decoder.sequencePending());

  // The rest of the sequence within the wait makes it whole; the wait
  // starts again with every byte.
  decoder.feed("\x1b");
  clock.advance(0.04);
  decoder.feed("[");
  clock.advance(0.04);
  EXPECT_FALSE(decoder.takeKey(key));
  decoder.feed("D");
  ASSERT_TRUE(decoder.takeKey(key));
  EXPECT_EQ(key, "\x1b[D");
}

TEST(InputDecoder, BytesAbove127AndControlKeysPassAsSingleKeys) {
  EXPECT_EQ(decode({"\x82\x7f\b\x03"}), (Keys{"\x82", "\x7f", "\b", "\x03"}));
}

TEST(InputDecoder, TelnetCommandsAreStripped) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    Keys keys;
  } cases[] = {
      {"negotiation a client sends first",
       {"\xff\xfb\x18\xff\xfb\x1f\xff\xfd\x01\xff\xfd\x03"
        "a"},
       {"a"}},
      {"terminal type and window size subnegotiation",
       {"x\xff\xfa\x18\x00"
        "ANSI\xff\xf0y\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0z"s},
       {"x", "y", "z"}},
      {"IAC IAC is a data byte 255", {"\xff\xff"}, {"\xff"}},
      {"two-byte commands",
       {"\xff\xf1"
        "a\xff\xf9"
        "b"},
       {"a", "b"}},
      {"255 inside a subnegotiation", {"\xff\xfa\x18\xff\xff\xff\xf0q"}, {"q"}},
      {"command split between reads", {"\xff", "\xfd", "\x01", "k"}, {"k"}},
      {"CR NUL from a telnet client", {std::string("a\r\0", 3)}, {"a", "\r"}},
      {"never-ending subnegotiation gives keys back",
       {"\xff\xfa\x18" + std::string(1030, 'x')},
       Keys(6, "x")},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.chunks, true), c.keys) << c.name;
  // Without --telnet, 255 is just a key.
  EXPECT_EQ(decode({"\xff\xfb"}, false), (Keys{"\xff", "\xfb"}));
}

TEST(InputDecoder, Utf8CharactersBecomeCodePage437Bytes) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    Keys keys;
  } cases[] = {
      {"u with diaeresis and a box corner", {"z\xc3\xbc\xe2\x95\x94"}, {"z", "\x81", "\xc9"}},
      {"split between reads", {"\xc3", "\xbc"}, {"\x81"}},
      {"no code page 437 form: no key",
       {"a\xe2\x82\xac"
        "b"},
       {"a", "b"}},  // the euro sign
      {"four bytes, no code page 437 form", {"\xf0\x9f\x98\x80q"}, {"q"}},
      {"broken by a plain byte", {"\xc3q"}, {"q"}},
      {"broken by Enter", {"\xe2\x95\r"}, {"\r"}},
      {"a stray continuation byte",
       {"\xbc"
        "q"},
       {"q"}},
      {"overlong form of a slash", {"\xe0\x80\xaf/"}, {"/"}},
      {"never finished", {"\xc3"}, {}},
      {"escape sequences still whole", {"\x1b[A\xc3\xa9"}, {"\x1b[A", "\x82"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.chunks, false, true), c.keys) << c.name;
  // Without --utf8 every byte is a key of its own.
  EXPECT_EQ(decode({"\xc3\xbc"}), (Keys{"\xc3", "\xbc"}));
}

TEST(InputDecoderTypeAhead, KeysPastItsSizeAreDroppedWholeAndItTakesKeysAgainOnceRead) {
  constexpr size_t kSize = InputDecoder::kTypeAheadKeys;
  const struct {
    const char* name;
    std::string pastTheEnd;  // fed once the type-ahead is full
    std::string after;       // fed once one key has been taken
    Keys keysAfter;          // the keys that come after the kSize - 1 kept
  } cases[] = {
      {"plain keys", "xyz", "b", {"b"}},
      {"an escape sequence is dropped whole", "\x1b[15~", "b", {"b"}},
      // Whether a key is kept is decided when it is whole: never a part of one.
      {"an escape sequence begun when full and ended after", "\x1b[1", "5~", {"\x1b[15~"}},
      {"a dropped CR still takes its LF", "\r", "\nb", {"b"}},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    InputDecoder decoder(clock, false);
    decoder.feed(std::string(kSize, 'a'));
    EXPECT_TRUE(decoder.typeAheadFull()) << c.name;
    decoder.feed(c.pastTheEnd);
    std::string key;
    ASSERT_TRUE(decoder.takeKey(key)) << c.name;
    EXPECT_FALSE(decoder.typeAheadFull()) << c.name;
    decoder.feed(c.after);
    const Keys keys = keysOf(decoder);
    ASSERT_EQ(keys.size(), kSize - 1 + c.keysAfter.size()) << c.name;
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + kSize - 1), Keys(kSize - 1, "a")) << c.name;
    EXPECT_EQ(Keys(keys.begin() + kSize - 1, keys.end()), c.keysAfter) << c.name;
  }
}

TEST(InputDecoderTypeAhead, AFloodKeepsTheFirstKeysInOrderAndCountsTheRest) {
  FakeClock clock;
  InputDecoder decoder(clock, true, true);
  // Every kind of key, then the same again many times over.
  const std::string round = "N\x1b[A\xc3\xbc\r\n\xff\xfb\x18q"s;
  const Keys perRound{"N", "\x1b[A", "\x81", "\r", "q"};
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += round;
  decoder.feed(flood);
  const Keys keys = keysOf(decoder);
  // The type-ahead of 256 keys that the README gives the sysop.
  ASSERT_EQ(keys.size(), 256u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], perRound[i % perRound.size()]) << i;
  EXPECT_EQ(decoder.droppedKeys(), 20000 * perRound.size() - InputDecoder::kTypeAheadKeys);
  // The ring has gone round: the keys after the flood come out whole.
  for (int i = 0; i < 3; ++i) {
    decoder.feed(round);
    EXPECT_EQ(keysOf(decoder), perRound);
  }
}

}  // namespace
}  // namespace hrmd::testing
