/*
 * Checks how the text of a board list becomes entries, from raw bytes to fields. The first two
 * tests cover the helpers alone: splitting a text into lines and finding the last name in a
 * sysop's name. The others pass whole lists to readNodeList, in the node-list format or as CSV,
 * and look at what comes back: the entries kept, the lines refused with their reasons, and the
 * boards skipped under a refused net line. Line numbers count from 1 and include comments,
 * headings and blank lines, so adding a line to a test list shifts the numbers expected below it.
 */
#include "quillbrn/list/node_list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillbrn/intake/list_lines.h"

namespace hrmd::quillbrn {
namespace {

// What ends a line is settled for the text as a whole: a single LF anywhere makes LF the line end,
// and CR counts as one when there is no LF. With LF, one CR just before it is dropped and no more,
// so "a\r\r\n" gives "a\r". Ctrl-Z ends the list even when lines follow it, and a line end at the
// very end of the text adds no empty last line.
TEST(SplitListLinesTest, EndsLinesAtLineFeedsAndTheListAtCtrlZ) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\nb\r\n\x1a", {"a", "b"}},
      {"a\r\nb\r\n\x1a\r\n,1,after,the,end,x,9600,\r\n", {"a", "b"}},
      {"a\r\r\n", {"a\r"}},
      {"a\rb\r\x1a", {"a", "b"}},  // no LF anywhere: CR alone ends a line
      {"a\rb", {"a", "b"}},
      {"a\rb\nc\n", {"a\rb", "c"}},  // one LF: CR is no line end
      {"", {}},
  };
  for (const auto& row : rows) {
    // The result holds views, not copies, so the text must outlive it; here the row does.
    std::vector<std::string_view> got = splitListLines(row.text);
    // Copied into strings so that the two vectors have the same type and can be compared.
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), row.lines);
  }
}

// Trailing spaces do not count as a word, and a name with no word in it gives an empty string. For
// "Cy Example Jr Jr" the last "Jr" is passed over as a suffix and the one before it is taken,
// since the step is not repeated. "Junior" written out is an ordinary word, and "van der" is not
// kept with "Berg".
TEST(LastWordTest, TakesTheLastWordOfTheSysopName) {
  const struct {
    const char* name;
    const char* last;
  } rows[] = {{"Ann Example", "Example"},
              {"Ann Q. Example", "Example"},
              {"Zed", "Zed"},
              {"Ann Example ", "Example"},
              {"", ""},
              {"   ", ""},
              {"Bo van der Berg", "Berg"},
              // A suffix is passed over, once, in any case; a name of a
              // suffix alone keeps it.
              {"Gary Williams Jr", "Williams"},
              {"Gary Williams Jr.", "Williams"},
              {"GARY WILLIAMS JR", "WILLIAMS"},
              {"Al Kettle Sr.", "Kettle"},
              {"Ernest J Gainey III", "Gainey"},
              {"Ann Example II ", "Example"},
              {"Di Example iv", "Example"},
              {"Bo Junior", "Junior"},
              {"Cy Example Jr Jr", "Jr"},
              {"Jr", "Jr"},
              {"  III", "III"}};
  for (const auto& row : rows) EXPECT_EQ(lastWordOf(row.name), row.last) << row.name;
}

const char kList[] =
    ";A Test Nodelist for Friday, January 2, 2026 -- Day number 002 : 00000\r\n"
    ";S a comment, with commas, that is not read\r\n"
    ";\r\n"
    "Zone,1,Zone_One_Hub,Dallas_TX,Ann_Example,1-999-555-0100,9600,CM\r\n"  // line 4
    ",5,Zone_Independent,Plano_TX,Bo_Example,1-999-555-0101,2400,\r\n"
    "Region,17,Region_Seventeen,Azle_TX,Cy_Q._Example,1-999-555-0102,14400,XA\r\n"
    "Host,124,Net_124_Host,dallas_tx,Di_Example,1-999-555-0103,300,XA\r\n"
    "Hub,10,The_Hub,Dale_City,Ed_Example,1-999-555-0104, 9600 ,XA\r\n"
    "Pvt,11,the_Private_One,Dalton,Fay_Example,-Unpublished-,_2400_,\r\n"  // line 9
    "hold,12,Held,Dallas,Gus_Example,1-999-555-0106,009600\r\n"
    "Down,13,Downed,Dallas,Zed,1-999-555-0107,28800,XA,V34\r\n"
    "Zone,2,Zone_Two,Elsewhere,Hy_Example,2-999-555-0108,33600,\r\n"
    ",1,Two_One,Elsewhere,Ida_Example,2-999-555-0109,9600,\r\n";

TEST(ReadNodeListTest, ReadsKeywordsNetsAndFields) {
  NodeListContents got = readNodeList(kList, InputFormat::kNodeList);
  EXPECT_TRUE(got.badLines.empty());
  const struct {
    int line, zone, region, net, node;
    const char* bbs;
    const char* city;
    const char* sysop;
    const char* last;
    const char* phone;
    long baud;
    // Down and Hold say what becomes of the board, and a wide database
    // keeps it.
    BoardStatus status = BoardStatus::kListed;
  } rows[] = {
      {4, 1, 0, 1, 0, "Zone One Hub", "Dallas TX", "Ann Example", "Example", "1-999-555-0100",
       9600},
      {5, 1, 0, 1, 5, "Zone Independent", "Plano TX", "Bo Example", "Example", "1-999-555-0101",
       2400},
      {6, 1, 17, 17, 0, "Region Seventeen", "Azle TX", "Cy Q. Example", "Example", "1-999-555-0102",
       14400},
      {7, 1, 17, 124, 0, "Net 124 Host", "dallas tx", "Di Example", "Example", "1-999-555-0103",
       300},
      {8, 1, 17, 124, 10, "The Hub", "Dale City", "Ed Example", "Example", "1-999-555-0104", 9600},
      {9, 1, 17, 124, 11, "the Private One", "Dalton", "Fay Example", "Example", "-Unpublished-",
       2400},
      {10, 1, 17, 124, 12, "Held", "Dallas", "Gus Example", "Example", "1-999-555-0106", 9600,
       BoardStatus::kHold},
      {11, 1, 17, 124, 13, "Downed", "Dallas", "Zed", "Zed", "1-999-555-0107", 28800,
       BoardStatus::kDown},
      {12, 2, 0, 2, 0, "Zone Two", "Elsewhere", "Hy Example", "Example", "2-999-555-0108", 33600},
      {13, 2, 0, 2, 1, "Two One", "Elsewhere", "Ida Example", "Example", "2-999-555-0109", 9600},
  };
  // Stops the test on a wrong count, since the loop indexes the entries by the rows.
  ASSERT_EQ(got.entries.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const NodeEntry& e = got.entries[i];
    // Names the list line in any failure below, because the checks themselves do not say which row
    // they belong to.
    SCOPED_TRACE("line " + std::to_string(rows[i].line));
    EXPECT_EQ(e.lineNumber, rows[i].line);
    EXPECT_EQ(e.zone, rows[i].zone);
    EXPECT_EQ(e.region, rows[i].region);
    EXPECT_EQ(e.net, rows[i].net);
    EXPECT_EQ(e.node, rows[i].node);
    EXPECT_EQ(e.bbsName, rows[i].bbs);
    EXPECT_EQ(e.city, rows[i].city);
    EXPECT_EQ(e.sysopName, rows[i].sysop);
    EXPECT_EQ(e.sysopLastName, rows[i].last);
    EXPECT_EQ(e.phone, rows[i].phone);
    EXPECT_EQ(e.baud, rows[i].baud);
    EXPECT_EQ(e.status, rows[i].status);
  }
}

// Underscores turn into spaces before leading spaces are dropped, so "__Quiet_Mill" becomes "Quiet
// Mill" and "___" becomes empty. The system name keeps the same field as written, underscores
// included. The flags are the rest of the line after the baud's comma, with their own commas.
TEST(ReadNodeListTest, TextFieldsLoseLeadingSpacesAndTheFlagsAndSystemNameAreKept) {
  const char list[] =
      ",1,__Quiet_Mill,_Conway_AR,_Bo_Example_Jr., 999-555-0100,9600,CM,ITN:2323,INA:mill.example,"
      "U,MY\r\n"
      ",2,mill.example.net,Conway_AR,Cy_Example,999-555-0101,9600,\r\n"
      ",3,No_Flags,Conway_AR,Di_Example,999-555-0102,9600\r\n"
      ",4,___,Conway_AR,Ed_Example,999-555-0103,9600,,MO\r\n";
  NodeListContents got = readNodeList(list, InputFormat::kNodeList);
  ASSERT_EQ(got.entries.size(), 4u);
  const NodeEntry& a = got.entries[0];
  EXPECT_EQ(a.bbsName, "Quiet Mill");
  EXPECT_EQ(a.city, "Conway AR");
  EXPECT_EQ(a.sysopName, "Bo Example Jr.");
  EXPECT_EQ(a.sysopLastName, "Example");
  EXPECT_EQ(a.phone, "999-555-0100");
  EXPECT_EQ(a.flags, "CM,ITN:2323,INA:mill.example,U,MY");
  EXPECT_EQ(a.systemName, "__Quiet_Mill");
  EXPECT_EQ(got.entries[1].systemName, "mill.example.net");
  // A comma after the baud with nothing behind it and no comma at all both give empty flags.
  EXPECT_EQ(got.entries[1].flags, "");
  EXPECT_EQ(got.entries[2].flags, "");
  EXPECT_EQ(got.entries[3].bbsName, "");
  // The field right after the baud is empty here, and its comma stays, so the flags begin with
  // one.
  EXPECT_EQ(got.entries[3].flags, ",MO");
}

// The same list with LF in place of CR LF, and with a Ctrl-Z at its end, must give the same
// entries under the same line numbers.
TEST(ReadNodeListTest, LineFeedEndsReadTheSame) {
  std::string lf = kList;
  // Erases the CR of each pair and leaves the LF; the loop ends when no pair is found.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
  NodeListContents crlf = readNodeList(kList, InputFormat::kNodeList);
  NodeListContents got = readNodeList(lf + "\x1a", InputFormat::kNodeList);
  ASSERT_EQ(got.entries.size(), crlf.entries.size());
  for (size_t i = 0; i < got.entries.size(); ++i) {
    EXPECT_EQ(got.entries[i].lineNumber, crlf.entries[i].lineNumber);
    EXPECT_EQ(got.entries[i].sysopLastName, crlf.entries[i].sysopLastName);
  }
}

TEST(ReadNodeListTest, ReportsBadLinesWithTheirNumbersAndReadsOn) {
  const char list[] =
      ";A header\r\n"
      "Host,9,Net_Nine,Conway,Ann_Example,1-999-555-0100,9600,\r\n"
      "Point,1,A_Point,Conway,Bo_Example,1-999-555-0101,9600,\r\n"
      ",x1,Bad_Number,Conway,Cy_Example,1-999-555-0102,9600,\r\n"
      ",3,Too_Few,Conway,Di_Example\r\n"
      ",,Empty_Number,Conway,Ed_Example,1-999-555-0103,9600,\r\n"
      ",4,Bad_Baud,Conway,Fay_Example,1-999-555-0104,fast,\r\n"
      "   \r\n"
      ",5,Good,Conway,Gus_Example,1-999-555-0105,9600,\r\n"
      "\x1b[2JPoint\t,6,Escape,Conway,Hy_Example,1-999-555-0106,9600,\r\n"
      ",1234567890123456789012345678901234567x,Long,Conway,Ike_Example,1-999-555-0107,9600,\r\n";
  NodeListContents got = readNodeList(list, InputFormat::kNodeList);
  ASSERT_EQ(got.entries.size(), 2u);
  EXPECT_EQ(got.entries[1].net, 9);
  EXPECT_EQ(got.entries[1].node, 5);
  EXPECT_EQ(got.entries[1].lineNumber, 9);
  // The quoted value is cut after 30 characters and ended with "...", and control characters are
  // written as escapes. The field count includes the empty keyword before the first comma, so
  // ",3,Too_Few,Conway,Di_Example" has five.
  const struct {
    int line;
    const char* reason;
  } rows[] = {
      {3, "unknown keyword 'Point'"},
      {4, "the number field 'x1' is not a number"},
      {5, "not a node-list line (5 fields where 7 or more are needed)"},
      {6, "the number field '' is not a number"},
      {7, "the baud rate 'fast' is not a number"},
      // A damaged line neither floods the report nor sends its control
      // characters to the sysop's terminal.
      {10, "unknown keyword '\\x1b[2JPoint\\t'"},
      {11, "the number field '123456789012345678901234567890...' is not a number"},
  };
  ASSERT_EQ(got.badLines.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(got.badLines[i].lineNumber, rows[i].line);
    EXPECT_EQ(got.badLines[i].reason, rows[i].reason);
  }
}

// A rejected Zone, Region or Host line gives its boards no net: filed under
// the net before it they would give wrong answers, so they are left out up
// to the next good line at that level or above.
TEST(ReadNodeListTest, SkipsTheBoardsOfARejectedNetLineUpToTheNextGoodOne) {
  // The rest of a valid line after its keyword and number, so that a row spells out just the part
  // that matters to it: "Host,5" + board is a whole Host line.
  const std::string board = ",Board,Town,Sy_Op,1-999-555-0100,9600,\r\n";
  // How far a refusal reaches depends on its level. After "Host,7a" the next good Host ends the
  // skipping, and a Region or Zone would too. After "Zone,2x" even the good Region 20 and Host 200
  // lines are skipped, up to Zone 3, because their zone is not known. The last two lists have no
  // Zone or Region line, so zone and region stay 0.
  const struct {
    const char* name;
    std::string list;
    std::vector<std::string> entries;  // "zone:region/net/node" of each entry kept
    std::vector<int> skipped;          // the lines of the boards skipped
    std::string firstSkipReason;
    std::string badReason;
  } rows[] = {
      {"a net number with a letter",
       "Zone,1" + board + "Host,5" + board + ",1" + board + "Host,7a" + board + ",1" + board +
           "Hub,2" + board + "Host,8" + board + ",1" + board,
       {"1:0/1/0", "1:0/5/0", "1:0/5/1", "1:0/8/0", "1:0/8/1"},
       {5, 6},
       "under the rejected Host line 4, entry skipped",
       "the number field '7a' is not a number; the boards under it are skipped up to the next "
       "good Host, Region or Zone line"},
      {"a negative net number, ended by a Region line",
       "Zone,1" + board + "Host,5" + board + "Host,-1" + board + ",1" + board + "Region,17" +
           board + ",1" + board,
       {"1:0/1/0", "1:0/5/0", "1:17/17/0", "1:17/17/1"},
       {4},
       "under the rejected Host line 3, entry skipped",
       "the number field '-1' is not a number; the boards under it are skipped up to the next "
       "good Host, Region or Zone line"},
      {"a rejected zone skips its regions and nets too",
       "Zone,1" + board + ",1" + board + "Zone,2x" + board + ",1" + board + "Region,20" + board +
           "Host,200" + board + ",1" + board + "Zone,3" + board + ",1" + board,
       {"1:0/1/0", "1:0/1/1", "3:0/3/0", "3:0/3/1"},
       {4, 5, 6, 7},
       "under the rejected Zone line 3, entry skipped",
       "the number field '2x' is not a number; the boards under it are skipped up to the next "
       "good Zone line"},
      {"a net line with a bad baud",
       "Host,5" + board + "Host,6,Board,Town,Sy_Op,1-999-555-0100,fast,\r\n" + ",1" + board,
       {"0:0/5/0"},
       {3},
       "under the rejected Host line 2, entry skipped",
       "the baud rate 'fast' is not a number; the boards under it are skipped up to the next "
       "good Host, Region or Zone line"},
      {"a net line with too few fields",
       "Host,5" + board + "Host,6,Board\r\n" + ",1" + board,
       {"0:0/5/0"},
       {3},
       "under the rejected Host line 2, entry skipped",
       "not a node-list line (3 fields where 7 or more are needed); the boards under it are "
       "skipped up to the next good Host, Region or Zone line"},
  };
  for (const auto& row : rows) {
    NodeListContents got = readNodeList(row.list, InputFormat::kNodeList);
    std::vector<std::string> entries;
    for (const NodeEntry& e : got.entries) {
      entries.push_back(std::to_string(e.zone) + ":" + std::to_string(e.region) + "/" +
                        std::to_string(e.net) + "/" + std::to_string(e.node));
    }
    EXPECT_EQ(entries, row.entries) << row.name;
    std::vector<int> skipped;
    // Skipped boards are listed apart from the bad lines, in list order, each with its own line
    // number.
    for (const BadLine& b : got.skippedUnderBadNet) skipped.push_back(b.lineNumber);
    EXPECT_EQ(skipped, row.skipped) << row.name;
    // The next check reads the first element, so an empty list must stop the test here; the rows
    // after it are then not tried.
    ASSERT_FALSE(got.skippedUnderBadNet.empty()) << row.name;
    EXPECT_EQ(got.skippedUnderBadNet[0].reason, row.firstSkipReason) << row.name;
    // Only the refused net line itself counts as bad; the boards under it must not be reported a
    // second time here.
    ASSERT_EQ(got.badLines.size(), 1u) << row.name;
    EXPECT_EQ(got.badLines[0].reason, row.badReason) << row.name;
  }
}

// The reader sets no upper limit of its own: 2401 and 32767 come through exactly, and skipping
// what does not fit a record is left to the fitting step, which counts it.
TEST(ReadNodeListTest, KeepsNumbersTooBigForTheFieldsSoTheyCanBeCounted) {
  NodeListContents got = readNodeList(
      "Host,2401,Big_Net,Bonn,Ann_Example,49-999-555-0100,9600,\r\n"
      ",32767,Big_Node,Bonn,Bo_Example,49-999-555-0101,9600,\r\n"
      ",99999999999999999999,Huge,Bonn,Cy_Example,49-999-555-0102,9600,\r\n",
      InputFormat::kNodeList);
  ASSERT_EQ(got.entries.size(), 3u);
  EXPECT_EQ(got.entries[0].net, 2401);
  EXPECT_EQ(got.entries[1].node, 32767);
  // Twenty digits overflow even a 64-bit integer, so no exact value is expected. What matters is
  // that the number does not wrap to a small or negative one, which would pass for a real node.
  EXPECT_GT(got.entries[2].node, 999);
}

// A row has seven columns, or eight with the last name. Without the eighth the last name comes
// from the sysop's name; with it the given value stands, so "van Berg" is kept where the last word
// alone would be "Berg". Inside quotes a comma is plain text and a doubled quote stands for one.
TEST(ReadCsvTest, ReadsOurColumnsWithQuotesAndAnOptionalLastName) {
  const char csv[] =
      "net,node,phone,baud,city,bbs,sysop,last name\n"
      "124,1,999-555-0100,9600,Dallas TX,Lone Star,Ann Example\n"
      "# a comment\n"
      "\n"
      " 9 , 2 ,999-555-0101, 2400 ,\"Dallas, TX\",\"The \"\"Q\"\" Board\",Bo van Berg,van Berg\n"
      "9,x,999-555-0102,9600,Dallas,Bad,Cy Example\n"
      "9,3,999-555-0103,9600,Dallas,Short\n"
      "9,4,999-555-0104,9600,\"Dallas,Open,Cy Example\n";
  NodeListContents got = readNodeList(csv, InputFormat::kCsv);
  ASSERT_EQ(got.entries.size(), 2u);
  const NodeEntry& a = got.entries[0];
  EXPECT_EQ(a.lineNumber, 2);
  EXPECT_EQ(a.net, 124);
  EXPECT_EQ(a.node, 1);
  EXPECT_EQ(a.phone, "999-555-0100");
  EXPECT_EQ(a.baud, 9600);
  EXPECT_EQ(a.city, "Dallas TX");
  EXPECT_EQ(a.bbsName, "Lone Star");
  EXPECT_EQ(a.sysopLastName, "Example");
  const NodeEntry& b = got.entries[1];
  EXPECT_EQ(b.lineNumber, 5);
  EXPECT_EQ(b.net, 9);
  EXPECT_EQ(b.baud, 2400);
  EXPECT_EQ(b.city, "Dallas, TX");
  EXPECT_EQ(b.bbsName, "The \"Q\" Board");
  EXPECT_EQ(b.sysopName, "Bo van Berg");
  EXPECT_EQ(b.sysopLastName, "van Berg");
  ASSERT_EQ(got.badLines.size(), 3u);
  EXPECT_EQ(got.badLines[0].lineNumber, 6);
  EXPECT_EQ(got.badLines[0].reason, "the node 'x' is not a number");
  EXPECT_EQ(got.badLines[1].lineNumber, 7);
  EXPECT_EQ(got.badLines[1].reason,
            "6 fields where net,node,phone,baud,city,bbs,sysop[,last name] are needed");
  EXPECT_EQ(got.badLines[2].lineNumber, 8);
  EXPECT_EQ(got.badLines[2].reason, "a quoted field has no closing quote");
}

// Quotes protect commas, not leading spaces. Trailing spaces inside quotes do stay, as in "Quiet
// Mill ". This list has no heading, so the first row must be read as data.
TEST(ReadCsvTest, QuotedFieldsLoseLeadingSpacesAndTheLastNameItsSuffix) {
  NodeListContents got = readNodeList(
      "9,1,\" 999-555-0100\",9600,\"  Conway\",\" Quiet Mill \",\" Bo Example Jr\"\n"
      "9,2,999-555-0101,9600,Conway,Mill,Cy Example,\" Example\"\n",
      InputFormat::kCsv);
  ASSERT_EQ(got.entries.size(), 2u);
  EXPECT_EQ(got.entries[0].phone, "999-555-0100");
  EXPECT_EQ(got.entries[0].city, "Conway");
  EXPECT_EQ(got.entries[0].bbsName, "Quiet Mill ");
  EXPECT_EQ(got.entries[0].sysopName, "Bo Example Jr");
  EXPECT_EQ(got.entries[0].sysopLastName, "Example");
  // The CSV columns have no place for flags, so they stay empty.
  EXPECT_EQ(got.entries[0].flags, "");
  EXPECT_EQ(got.entries[1].sysopLastName, "Example");
}

// The three bytes before "net" are the UTF-8 byte order mark. Left in place they would become part
// of the first column's name, and the heading would no longer match; the empty bad-line list shows
// that it is still recognised.
TEST(ReadCsvTest, PassesOverAByteOrderMarkBeforeTheHeading) {
  NodeListContents got = readNodeList(
      "\xEF\xBB\xBFnet,node,phone,baud,city,bbs,sysop\r\n"
      "9,1,999-555-0100,9600,Conway,Quiet Mill,Bo Example\r\n",
      InputFormat::kCsv);
  EXPECT_TRUE(got.badLines.empty());
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(got.entries[0].lineNumber, 2);
}

}  // namespace
}  // namespace hrmd::quillbrn
