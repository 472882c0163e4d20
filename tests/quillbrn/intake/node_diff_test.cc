/*
 * Applies a weekly difference to an old list and compares the result, byte for byte, with a new
 * list built separately from its own title and body. The success cases call applyNodeDiff
 * directly, so an exception fails the test; the error cases go through failureOf, which turns a
 * BuildError into text to compare. The last test covers newListName, which picks the output file's
 * name.
 */
#include "quillbrn/intake/node_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "quillbrn/list_writer.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {
namespace {

using hrmd::testing::checkedNodeList;

const char kOldTitle[] = ";A Our List for Friday, January 2, 2026 -- Day number 002";
const char kNewTitle[] = ";A Our List for Friday, January 9, 2026 -- Day number 009";

// With its title line the old list has 6 lines. The counts in weeklyDiff and the "left of 6"
// messages depend on that, so adding or removing a line here means changing them too.
const char kOldBody[] =
    ";S comment\r\n"                                                  // old line 2
    "Host,9,Net_Nine,Conway_AR,Ann_Example,1-999-555-0100,9600,\r\n"  // 3
    ",1,Anvil,Conway_AR,Bo_Example,1-999-555-0101,9600,\r\n"          // 4
    ",2,Gone,Conway_AR,Cy_Example,1-999-555-0102,2400,\r\n"           // 5
    ",3,Mill,Conway_AR,Di_Example,1-999-555-0103,9600,\r\n";          // 6

// The new week: node 2 leaves, node 4 arrives, the rest stays.
const char kNewBody[] =
    ";S comment\r\n"
    "Host,9,Net_Nine,Conway_AR,Ann_Example,1-999-555-0100,9600,\r\n"
    ",1,Anvil,Conway_AR,Bo_Example,1-999-555-0101,9600,\r\n"
    ",3,Mill,Conway_AR,Di_Example,1-999-555-0103,9600,\r\n"
    ",4,New_Board,Conway_AR,Ed_Example,1-999-555-0104,14400,\r\n";

std::string firstLineOf(const std::string& list) {
  return list.substr(0, list.find("\r\n"));
}

// The sentence applyNodeDiff fails with; empty when it succeeds.
std::string failureOf(const std::string& oldList, const std::string& diff, const char* oldName,
                      const char* diffName) {
  // Only BuildError is caught; any other exception escapes and fails the test.
  try {
    applyNodeDiff(oldList, diff, oldName, diffName);
  } catch (const BuildError& e) {
    return e.what();
  }
  return "";
}

// D1 A1 <new first line> C3 D1 C1 A1 <node 4>
std::string weeklyDiff(const std::string& oldList, const std::string& newList) {
  return firstLineOf(oldList) + "\r\nD1\r\nA1\r\n" + firstLineOf(newList) +
         "\r\nC3\r\nD1\r\nC1\r\nA1\r\n,4,New_Board,Conway_AR,Ed_Example,1-999-555-0104,14400,"
         "\r\n\x1a";
}

TEST(ApplyNodeDiffTest, AddsCopiesAndDeletesIntoTheNextWeeksList) {
  std::string oldList = checkedNodeList(kOldTitle, kOldBody);
  std::string newList = checkedNodeList(kNewTitle, kNewBody);
  EXPECT_EQ(applyNodeDiff(oldList, weeklyDiff(oldList, newList), "OLD", "NODEDIFF.009"), newList);
  // The same with LF line ends in both inputs.
  auto lf = [](std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 1);
    return text;
  };
  // The expected list keeps CR LF, so the output's line ends do not follow the input's.
  EXPECT_EQ(applyNodeDiff(lf(oldList), lf(weeklyDiff(oldList, newList)), "OLD", "NODEDIFF.009"),
            newList);
  // And with CR alone in both, or in either.
  auto cr = [&](std::string text) {
    // Going through LF first makes each CR LF a single CR; replacing the LF directly would leave
    // two.
    text = lf(text);
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
  };
  // The mixed pairs show that the line ends of the list and the diff are handled independently.
  for (const auto& [old, diff] : {std::pair{cr(oldList), cr(weeklyDiff(oldList, newList))},
                                  std::pair{oldList, cr(weeklyDiff(oldList, newList))},
                                  std::pair{cr(oldList), weeklyDiff(oldList, newList)}}) {
    EXPECT_EQ(applyNodeDiff(old, diff, "OLD", "NODEDIFF.009"), newList);
  }
}

// Text converted twice on its way (CR CR LF): the lines look the same but
// for the CR each still ends in, which the message shows and names.
TEST(ApplyNodeDiffTest, ShowsTheLineEndsOfLinesThatDifferOnlyInThem) {
  std::string oldList = checkedNodeList(kOldTitle, kOldBody);
  std::string newList = checkedNodeList(kNewTitle, kNewBody);
  auto twice = [](std::string text) {
    // The step of 3 passes the CR CR LF just made. Searching again from p would find the same CR
    // LF and insert without end.
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 3) {
      text.insert(p, "\r");
    }
    return text;
  };
  const std::string first = firstLineOf(oldList);
  EXPECT_EQ(failureOf(oldList, twice(weeklyDiff(oldList, newList)), "OLD", "DIFF"),
            "first line check failed: DIFF is for '" + first + "\\r' but OLD begins '" + first +
                "' (the lines of DIFF end in CR CR LF)");
  EXPECT_EQ(failureOf(twice(oldList), weeklyDiff(oldList, newList), "OLD", "DIFF"),
            "first line check failed: DIFF is for '" + first + "' but OLD begins '" + first +
                "\\r' (the lines of OLD end in CR CR LF)");
  // Other control characters are written out too.
  const std::string expected = "first line check failed: DIFF is for '\\x07;A\\tlist' but";
  EXPECT_EQ(failureOf(oldList, "\x07;A\tlist\r\nC1\r\n", "OLD", "DIFF").substr(0, expected.size()),
            expected);
}

TEST(ApplyNodeDiffTest, SaysWhichCheckFailed) {
  std::string oldList = checkedNodeList(kOldTitle, kOldBody);
  std::string newList = checkedNodeList(kNewTitle, kNewBody);
  // Unlike firstLineOf alone, these two keep the CR LF, so rows can append commands directly.
  std::string first = firstLineOf(oldList) + "\r\n";
  std::string newFirst = firstLineOf(newList) + "\r\n";
  const struct {
    const char* name;
    std::string diff;
    std::string failure;
  } rows[] = {
      {"wrong base list",
       ";A Our List for Friday, December 26, 2025 -- Day number 360 : 12345\r\nC5\r\n",
       "first line check failed: NODEDIFF.009 is for ';A Our List for Friday, December 26, "
       "2025 -- Day number 360 : 12345' but OLD begins '" +
           firstLineOf(oldList) + "'"},
      {"wrong resulting checksum", first + "D1\r\nA1\r\n" + newFirst + "C5\r\n",
       "checksum check failed: the new list's first line states " +
           newFirst.substr(newFirst.size() - 7, 5) + " but its checksum is " +
           checksumText(crc16(kOldBody))},
      {"copy past the end", first + "D1\r\nA1\r\n" + newFirst + "C6\r\n",
       "NODEDIFF.009 line 5: C6 runs past the end of OLD (5 lines left of 6)"},
      {"delete past the end", first + "C2\r\nD9\r\n",
       "NODEDIFF.009 line 3: D9 runs past the end of OLD (4 lines left of 6)"},
      {"add past the end of the diff", first + "D1\r\nA2\r\n" + newFirst,
       "NODEDIFF.009 line 3: A2 adds more lines than NODEDIFF.009 has after it"},
      {"not a command", first + "D1\r\nX1\r\n",
       "NODEDIFF.009 line 3 is not an A, C or D command: 'X1'"},
      {"zero count", first + "C0\r\n", "NODEDIFF.009 line 2 is not an A, C or D command: 'C0'"},
      {"empty diff", "", "NODEDIFF.009 is empty"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failureOf(oldList, row.diff, "OLD", "NODEDIFF.009"), row.failure) << row.name;
  }
}

TEST(NewListNameTest, TakesTheDayNumberOrTheDiffsExtension) {
  EXPECT_EQ(newListName(";A FidoNet Nodelist -- Day number 003 : 02616", "x.diff003"),
            "NODELIST.003");
  // With no day number in the title, the extension supplies 010 and the directory is dropped. When
  // neither gives a number, the result is an empty name.
  EXPECT_EQ(newListName(";A No day here : 02616", "/in/NODEDIFF.010"), "NODELIST.010");
  EXPECT_EQ(newListName(";A No day here : 02616", "nodediff"), "");
}

}  // namespace
}  // namespace hrmd::quillbrn
