#include "support/scripted_caller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hrmd::testing {
namespace {

// The screen since the last clear, and the plain text, whichever way the
// door's bytes are cut into reads.
TEST(CallerOutputTest, KeepsTheScreenSinceTheLastClearAndThePlainText) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::string screen;
    std::string plain;
  } rows[] = {
      {"no clear", {"Hello", " there"}, "Hello there", "Hello there"},
      {"ANSI clear", {"old\x1b[2J\x1b[Hnew"}, "\x1b[2J\x1b[Hnew", "oldnew"},
      {"clear cut across reads", {"old\x1b[", "2Jnew"}, "\x1b[2Jnew", "oldnew"},
      {"clear cut after its escape", {"old\x1b", "[2Jnew"}, "\x1b[2Jnew", "oldnew"},
      {"form feed", {"old", "\fnew"}, "\fnew", "old\fnew"},
      {"the later of two clears", {"a\fb\x1b[2Jc", "d"}, "\x1b[2Jcd", "a\fbcd"},
      {"a form feed after an ANSI clear", {"a\x1b[2Jb\fc"}, "\fc", "ab\fc"},
      {"colours and a bell", {"\x1b[1;33mYes\a\x1b[0m"}, "\x1b[1;33mYes\a\x1b[0m", "Yes"},
  };
  for (const auto& row : rows) {
    CallerOutput output;
    std::string all;
    for (const std::string& read : row.reads) {
      output.take(read);
      all += read;
    }
    EXPECT_EQ(output.all(), all) << row.name;
    EXPECT_EQ(output.screen(), row.screen) << row.name;
    EXPECT_EQ(output.plain(), row.plain) << row.name;
  }
}

// A megabyte without a clear, in the reads a pseudo-terminal gives: each
// read is looked at once (with the three bytes before it, where a clear may
// begin), never the whole screen again.
TEST(CallerOutputTest, LooksAtEachReadOnceHoweverLongTheScreen) {
  CallerOutput output;
  const std::string read(4096, 'x');
  const size_t reads = 256;
  for (size_t i = 0; i < reads; ++i) output.take(read);
  EXPECT_EQ(output.screen().size(), reads * read.size());
  EXPECT_LE(output.examined(), reads * (read.size() + 3));
}

}  // namespace
}  // namespace hrmd::testing
