#include "quillbrn/report/report_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quillbrn/quillbrn_run.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

using hrmd::testing::ScratchDirectory;

TEST(QuotedTest, CutsShortAndWritesOutControlCharacters) {
  const struct {
    std::string text;
    size_t shown;
    const char* expected;
  } rows[] = {
      {"Point", 30, "'Point'"},
      {"", 30, "''"},
      {"12345", 5, "'12345'"},  // exactly the bound: nothing cut
      {"123456", 5, "'12345...'"},
      {"a\rb\tc", 30, "'a\\rb\\tc'"},
      {"\x1b[2J\x07\x7f", 30, "'\\x1b[2J\\x07\\x7f'"},
      {std::string("a\0b", 3), 30, "'a\\x00b'"},
      // Code page 437 letters above 159 stay; those below are C1 controls
      // to an 8-bit terminal (0x94 is CCH there).
      {"Espa\xa4ola", 30, "'Espa\xa4ola'"},
      {"K\x94ln", 30, "'K\\x94ln'"},
      {"\x07\x07\x07", 2, "'\\x07\\x07...'"},  // cut before it is written out
  };
  for (const auto& row : rows) EXPECT_EQ(quoted(row.text, row.shown), row.expected) << row.expected;
}

TEST(QuotedTest, WritesOutTheC1ControlsRawAndInUtf8AndKeepsOtherUtf8) {
  const struct {
    const char* name;
    std::string text;
    const char* expected;
  } rows[] = {
      // In an 8-bit terminal this clears the screen and homes the cursor.
      {"raw CSI",
       "NODELIST.\x9b"
       "2J\x9bHX",
       "'NODELIST.\\x9b2J\\x9bHX'"},
      {"every raw C1 byte's ends", "\x80\x9f", "'\\x80\\x9f'"},
      // U+009B, which a UTF-8 terminal takes for CSI.
      {"CSI in UTF-8",
       "NODELIST.\xc2\x9b"
       "2J",
       "'NODELIST.\\xc2\\x9b2J'"},
      {"U+0080 and U+009F", "\xc2\x80\xc2\x9f", "'\\xc2\\x80\\xc2\\x9f'"},
      // Letters whose UTF-8 has a byte 128 to 159 after the first.
      {"harmless UTF-8",
       "Caf\xc3\xa9 \xc3\x9b"
       "ber \xd0\x9c\xd0\xb8\xd1\x80",
       "'Caf\xc3\xa9 \xc3\x9b"
       "ber \xd0\x9c\xd0\xb8\xd1\x80'"},
      {"U+00A0, just past the C1 controls",
       "a\xc2\xa0"
       "b",
       "'a\xc2\xa0"
       "b'"},
      {"three and four bytes", "\xe2\x80\x9c\xf0\x9f\x98\x80", "'\xe2\x80\x9c\xf0\x9f\x98\x80'"},
      // Not well-formed: the bytes 128 to 159 among them are raw ones.
      {"overlong ESC", "\xc0\x9b", "'\xc0\\x9b'"},
      {"a lead byte without its end", "\xe2\x9b", "'\xe2\\x9b'"},
      {"a surrogate", "\xed\xa0\x80", "'\xed\xa0\\x80'"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "'\xf4\\x90\\x80\\x80'"},
      {"a lone lead byte", "\xc2", "'\xc2'"},
  };
  for (const auto& row : rows) EXPECT_EQ(quoted(row.text, 30), row.expected) << row.name;
  // A cut that splits U+009B shows its lead byte alone, which ends nothing.
  EXPECT_EQ(quoted("ab\xc2\x9b", 3), "'ab\xc2...'");
  EXPECT_EQ(shownName("in/NODELIST.\x9b"
                      "2J\xc2\x9bH"),
            "in/NODELIST.\\x9b2J\\xc2\\x9bH");
}

TEST(QuotedTest, TheBuilderWritesOutAC1ControlInTheNameOfAFileItCannotRead) {
  ScratchDirectory dir;
  const struct {
    std::string name;
    std::string shown;
  } rows[] = {
      {"NODELIST.\x9b"
       "2J\x9bHX",
       "NODELIST.\\x9b2J\\x9bHX"},
      {"NODELIST.\xc2\x9b"
       "2J",
       "NODELIST.\\xc2\\x9b2J"},
      {"NODELIST.\xc3\xa9t\xc3\xa9", "NODELIST.\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& row : rows) {
    std::filesystem::create_directory(row.name);
    const Outcome run = quillbrn({"-q", row.name});
    EXPECT_EQ(run.status, kExitBuildFailed);
    EXPECT_EQ(run.err, "quillbrn: cannot read " + row.shown + ": Is a directory\n");
  }
}

TEST(ListedWithMoreTest, NamesTheFirstFewAndCountsTheRest) {
  const struct {
    std::vector<std::string> items;
    const char* expected;
  } rows[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B", "C"}, "A, B, C"},  // exactly the bound
      {{"A", "B", "C", "D"}, "A, B, C, and 1 more"},
      {{"A", "B", "C", "D", "E", "F"}, "A, B, C, and 3 more"},
  };
  for (const auto& row : rows) EXPECT_EQ(listedWithMore(row.items, 3), row.expected);
}

}  // namespace
}  // namespace hrmd::quillbrn
