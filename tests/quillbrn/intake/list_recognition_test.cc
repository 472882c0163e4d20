/*
 * Tables of sample lines and file names pin down how a nodelist or a nodediff is recognized.
 * isListHeader judges one line by itself, while isListOrDifference judges a file from its name and
 * its opening text. Each row stands alone, and a failed expectation prints its line or name and
 * lets the rest run.
 */
#include "quillbrn/intake/list_recognition.h"

#include <gtest/gtest.h>

namespace hrmd::quillbrn {
namespace {

// Each network writes its header its own way; what they share is the
// semicolon and the day number.
TEST(ListRecognitionTest, AHeaderIsACommentStatingItsDayNumber) {
  // The number must follow after blanks only: two spaces and a lone 7 pass, while a colon or
  // "numbered" fails. The checksum is optional.
  const struct {
    const char* line;
    bool header;
  } rows[] = {
      {";A Lantern Net Nodelist for Friday, August 21, 2026 -- Day number 233 : 19254", true},
      {";A  Nodelist for Friday, March 11, 2022 -- Day number 070 : 47145", true},
      {";A lantern Nodelist for Friday, August 21, 2026 -- day number 233 : 19254", true},
      {";A Harrow Test Nodelist -- Day number 352", true},
      {";S Day number  7", true},
      {"A Lantern Net Nodelist for Friday, August 21, 2026 -- Day number 233 : 19254", false},
      {";A Lantern Net Nodelist for Friday, August 21, 2026 : 19254", false},
      {";A Lantern Net Nodelist -- Day number", false},
      {";A Lantern Net Nodelist -- Day number: 233", false},
      {";A Lantern Net Nodelist -- Day numbered 233", false},
      {"", false},
      {";", false},
  };
  for (const auto& row : rows) EXPECT_EQ(isListHeader(row.line), row.header) << row.line;
}

TEST(ListRecognitionTest, AListIsKnownByItsFirstLineOrItsName) {
  const char* const header = ";A Lantern Net Nodelist -- Day number 233 : 19254\r\n;S\r\n";
  // A header counts only on the first line, so LANTERN.TXT is refused. Without one, the name needs
  // its numeric extension, in either letter case.
  const struct {
    const char* name;
    const char* start;
    bool list;
  } rows[] = {
      {"LANTERN.233", header, true},
      {"in/lantern.txt", header, true},
      {"NODELIST.233", ";S no header\r\n", true},
      {"lists\\nodediff.240", "", true},
      {"FILE_ID.DIZ", "Lantern Net's weekly list\r\n", false},
      {"LANTERN.TXT", ";S\r\n;A Lantern Net Nodelist -- Day number 233 : 19254\r\n", false},
      {"NODELIST", header, true},
      {"NODELIST", "", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(isListOrDifference(row.name, row.start), row.list) << row.name;
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
