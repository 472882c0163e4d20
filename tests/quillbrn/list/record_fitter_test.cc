#include "quillbrn/list/record_fitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodedb/layout.h"

namespace hrmd::quillbrn {
namespace {

NodeEntry entry(int line, int zone, int region, int net, int node) {
  NodeEntry e;
  e.lineNumber = line;
  e.zone = zone;
  e.region = region;
  e.net = net;
  e.node = node;
  e.phone = "1-999-555-0100";
  e.baud = 9600;
  e.city = "Dallas TX";
  e.bbsName = "Lone Star";
  e.sysopName = "Ann Example";
  e.sysopLastName = "Example";
  return e;
}

// Field `f` of a record of `layout` (a classic one unless named).
std::string field(const std::string& record, int f, const Layout& layout = kClassicLayout) {
  return record.substr(static_cast<size_t>(layout.fieldOffsets[f]),
                       static_cast<size_t>(layout.fieldWidths[f]));
}

// The entries fitted one at a time, as the builder fits them when read,
// into classic records unless a layout is named.
FitResult fitted(const std::vector<NodeEntry>& entries, const EntryFilters& filters,
                 FitNotes notes = FitNotes::kMade, const Layout& layout = kClassicLayout) {
  FitResult out;
  for (const NodeEntry& e : entries) fitEntry(e, filters, out, notes, layout);
  return out;
}

// The lines of the entries that became records, for entries whose city is
// their line number.
std::vector<int> linesKept(const FitResult& fit) {
  std::vector<int> lines;
  for (const std::string& record : fit.records) lines.push_back(std::stoi(field(record, 5)));
  return lines;
}

TEST(BaudFieldTest, HundredsRightAlignedInThreeCharacters) {
  const struct {
    long baud;
    const char* field;
  } rows[] = {{9600, " 96"}, {300, "  3"}, {1200, " 12"}, {14400, "144"}, {33600, "336"},
              {110, "  1"},  {50, "  0"},  {0, "  0"},    {99999, "999"}};
  for (const auto& row : rows) {
    EXPECT_EQ(baudField(row.baud, kClassicLayout.fieldWidths[4]), row.field) << row.baud;
  }
}

TEST(FitEntriesTest, WritesTheRecordsFields) {
  NodeEntry e = entry(7, 1, 17, 9, 0);
  e.baud = 300;
  FitResult got = fitted({e}, {});
  ASSERT_EQ(got.records.size(), 1u);
  const std::string& r = got.records[0];
  ASSERT_EQ(r.size(), 95u);
  EXPECT_EQ(field(r, 1), "009");
  EXPECT_EQ(field(r, 2), "000");
  EXPECT_EQ(field(r, 3), "1-999-555-010");  // 14 characters do not fit
  EXPECT_EQ(field(r, 4), "  3");
  EXPECT_EQ(field(r, 5), "Dallas TX    ");
  EXPECT_EQ(field(r, 6), "Lone Star           ");
  EXPECT_EQ(field(r, 7), "Ann Example         ");
  EXPECT_EQ(field(r, 8), "Example             ");
  EXPECT_EQ(got.cutByField[3], 1);
}

TEST(FitEntriesTest, FiltersKeepAnyValueOfAFilterAndAllFilters) {
  std::vector<NodeEntry> entries = {entry(1, 1, 0, 1, 0),    entry(2, 1, 10, 10, 0),
                                    entry(3, 1, 10, 124, 5), entry(4, 1, 11, 130, 5),
                                    entry(5, 2, 20, 124, 5), entry(6, 2, 24, 240, 1)};
  for (NodeEntry& e : entries) e.city = std::to_string(e.lineNumber);
  const struct {
    EntryFilters filters;
    std::vector<int> lines;
  } rows[] = {
      {{}, {1, 2, 3, 4, 5, 6}},      {{{1}, {}, {}, {}}, {1, 2, 3, 4}},
      {{{2}, {}, {}, {}}, {5, 6}},   {{{1, 2}, {}, {}, {}}, {1, 2, 3, 4, 5, 6}},
      {{{1}, {10}, {}, {}}, {2, 3}}, {{{}, {10, 24}, {}, {}}, {2, 3, 6}},
      {{{}, {}, {124}, {}}, {3, 5}}, {{{1}, {}, {124}, {}}, {3}},
      {{{3}, {}, {}, {}}, {}},
  };
  for (const auto& row : rows) {
    FitResult got = fitted(entries, row.filters);
    EXPECT_EQ(linesKept(got), row.lines);
    EXPECT_EQ(got.outsideFilters, static_cast<int>(entries.size() - row.lines.size()));
  }
}

TEST(FitEntriesTest, SkipsAndCountsNumbersAboveThreeDigits) {
  std::vector<NodeEntry> entries = {entry(1, 1, 0, 999, 999), entry(2, 1, 0, 1000, 1),
                                    entry(3, 1, 0, 2401, 0), entry(4, 1, 0, 5, 1000),
                                    entry(5, 1, 0, 0, 0)};
  FitResult got = fitted(entries, {});
  ASSERT_EQ(got.records.size(), 2u);  // lines 1 and 5
  EXPECT_EQ(field(got.records[0], 1), "999");
  EXPECT_EQ(field(got.records[1], 2), "000");
  EXPECT_EQ(got.netTooBig, 2);
  EXPECT_EQ(got.nodeTooBig, 1);
  ASSERT_EQ(got.notes.size(), 5u);  // three skips and the long phones of lines 1 and 5
  EXPECT_EQ(got.notes[1].lineNumber, 2);
  EXPECT_EQ(got.notes[1].text, "net 1000 is above 999, entry skipped");
  EXPECT_EQ(got.notes[3].text, "node 1000 is above 999, entry skipped");
}

// A wide record holds zone, net and node up to 32767, FTS-5000's largest,
// each whole in its five digits; one more is skipped and counted by its
// number.
TEST(FitEntriesTest, KeepsWideNumbersUpTo32767AndSkipsTheNext) {
  const struct {
    const char* name;
    int zone, net, node;
    bool kept;
    const char* note;  // for one skipped
  } rows[] = {
      {"zone 32767", 32767, 1, 1, true, ""},
      {"net 32767", 1, 32767, 1, true, ""},
      {"node 32767", 1, 1, 32767, true, ""},
      {"zone 32768", 32768, 1, 1, false, "zone 32768 is above 32767, entry skipped"},
      {"net 32768", 1, 32768, 1, false, "net 32768 is above 32767, entry skipped"},
      {"node 32768", 1, 1, 32768, false, "node 32768 is above 32767, entry skipped"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NodeEntry e = entry(3, row.zone, 0, row.net, row.node);
    e.phone = "999-555-0100";
    const FitResult got = fitted({e}, {}, FitNotes::kMade, kWideLayout);
    if (row.kept) {
      ASSERT_EQ(got.records.size(), 1u);
      const std::string& r = got.records[0];
      EXPECT_EQ(field(r, kZoneField, kWideLayout), wholeNumberField(row.zone, 5));
      EXPECT_EQ(field(r, 1, kWideLayout), wholeNumberField(row.net, 5));
      EXPECT_EQ(field(r, 2, kWideLayout), wholeNumberField(row.node, 5));
      EXPECT_TRUE(got.notes.empty());
      continue;
    }
    EXPECT_TRUE(got.records.empty());
    EXPECT_EQ(got.zoneTooBig + got.netTooBig + got.nodeTooBig, 1);
    EXPECT_EQ(got.zoneTooBig, row.zone > 32767 ? 1 : 0);
    EXPECT_EQ(got.netTooBig, row.net > 32767 ? 1 : 0);
    EXPECT_EQ(got.nodeTooBig, row.node > 32767 ? 1 : 0);
    ASSERT_EQ(got.notes.size(), 1u);
    EXPECT_EQ(got.notes[0].lineNumber, 3);
    EXPECT_EQ(got.notes[0].text, row.note);
  }
}

TEST(FitEntriesTest, CutsLongValuesToTheirFieldAndCountsThemByField) {
  NodeEntry e = entry(12, 1, 0, 1, 1);
  e.phone = "999-555-0100";
  e.city = "Dalworthington Gardens TX";  // 25
  e.bbsName = "Exactly Twenty Chars";    // 20, fits
  e.sysopName = "Bartholomew Merriwether";
  e.sysopLastName = "Merriwether-Pellingham";
  e.baud = 115200;
  FitResult got = fitted({e}, {});
  const std::string& r = got.records[0];
  EXPECT_EQ(field(r, 3), "999-555-0100 ");
  EXPECT_EQ(field(r, 4), "115");
  EXPECT_EQ(field(r, 5), "Dalworthingto");
  EXPECT_EQ(field(r, 6), "Exactly Twenty Chars");
  EXPECT_EQ(field(r, 7), "Bartholomew Merriwet");
  EXPECT_EQ(field(r, 8), "Merriwether-Pellingh");
  std::array<int, kMaxFieldCount + 1> cuts{0, 0, 0, 0, 1, 1, 0, 1, 1};
  EXPECT_EQ(got.cutByField, cuts);
  ASSERT_FALSE(got.notes.empty());
  EXPECT_EQ(got.notes[0].lineNumber, 12);
  EXPECT_EQ(got.notes[0].text, "baud 115200 cut to '115', which the record screen shows as 11500");
  EXPECT_EQ(got.notes[1].text, "city 'Dalworthington Gardens TX' cut to 'Dalworthingto'");
}

// A rate the record's three digits of hundreds cannot hold as the list
// states it: a classic record cuts it, counted and named under -v with what
// its screen shows; a wide one keeps it whole in its extension entry, and
// keeps the first digits in its record for the Baud Rate key.
TEST(FitEntriesTest, ARateTheBaudFieldCannotHoldIsCutOrKeptWhole) {
  const std::string nines(12, '9');
  const struct {
    long baud;
    int digits;
    const char* field;
    const char* classicNote;  // "" for none: the field holds the rate
    const char* wideKept;     // the extension entry's baud
    bool wideCut;
  } rows[] = {
      {9600, 0, " 96", "", "        ", false},
      {300, 0, "  3", "", "        ", false},
      {0, 0, "  0", "", "        ", false},
      {99900, 0, "999", "", "        ", false},
      {115200, 0, "115", "baud 115200 cut to '115', which the record screen shows as 11500",
       "  115200", false},
      {1234, 0, " 12", "baud 1234 cut to ' 12', which the record screen shows as 1200", "    1234",
       false},
      {75, 0, "  0", "baud 75 cut to '  0', which the record screen shows as 000", "      75",
       false},
      {99999999, 0, "999", "baud 99999999 cut to '999', which the record screen shows as 99900",
       "99999999", false},
      {100000000, 0, "100", "baud 100000000 cut to '100', which the record screen shows as 10000",
       "        ", true},
      {999999999, 100000, "999",
       "baud 999999999... (100000 digits) cut to '999', which the record screen shows as 99900",
       "        ", true},
  };
  for (const auto& row : rows) {
    NodeEntry e = entry(4, 1, 0, 1, 1);
    e.phone = "999-555-0100";
    e.baud = row.baud;
    e.baudDigits = row.digits;
    const FitResult classic = fitted({e}, {});
    EXPECT_EQ(field(classic.records[0], 4), row.field) << row.baud;
    EXPECT_EQ(classic.cutByField[4], row.classicNote[0] == '\0' ? 0 : 1) << row.baud;
    EXPECT_EQ(classic.notes.empty() ? "" : classic.notes[0].text, row.classicNote);
    EXPECT_EQ(classic.extension, "") << "a classic record has no extension";
    const FitResult wide = fitted({e}, {}, FitNotes::kMade, kWideLayout);
    EXPECT_EQ(field(wide.records[0], 4, kWideLayout), row.field) << row.baud;
    EXPECT_EQ(wide.extension, std::string("    ") + row.wideKept) << row.baud;
    EXPECT_EQ(wide.cutByField[4], row.wideCut ? 1 : 0) << row.baud;
    EXPECT_EQ(wide.notes.size(), row.wideCut ? 1u : 0u) << row.baud;
  }
}

// A wide record's extension entry says what the list's keyword says of
// the board, in record order; a board left out has none.
TEST(FitEntriesTest, AWideRecordKeepsTheStatusTheListGivesItsBoard) {
  std::vector<NodeEntry> entries;
  for (BoardStatus status :
       {BoardStatus::kListed, BoardStatus::kDown, BoardStatus::kHold, BoardStatus::kDown}) {
    entries.push_back(
        entry(static_cast<int>(entries.size()) + 1, 1, 0, 1, static_cast<int>(entries.size()) + 1));
    entries.back().status = status;
  }
  entries[3].net = 40000;  // skipped
  entries[2].baud = 115200;
  const FitResult wide = fitted(entries, {}, FitNotes::kMade, kWideLayout);
  EXPECT_EQ(wide.recordCount, 3u);
  EXPECT_EQ(wide.extension, std::string("            ") + "Down        " + "Hold  115200");
}

TEST(FitEntriesTest, DropsTheChosenCountryCodeOnly) {
  const struct {
    const char* phone;
    const char* field;
  } rows[] = {{"1-999-555-0100", "999-555-0100 "},
              {"49-999-555-0100", "999-555-0100 "},
              {"14-999-555-0100", "14-999-555-01"},
              {"1-", "1-           "},
              {"-Unpublished-", "-Unpublished-"}};
  EntryFilters filters;
  filters.countryCodes = {"1", "49"};
  for (const auto& row : rows) {
    NodeEntry e = entry(1, 1, 0, 1, 1);
    e.phone = row.phone;
    EXPECT_EQ(field(fitted({e}, filters).records[0], 3), row.field) << row.phone;
  }
}

TEST(FitEntriesTest, ReplacesControlCharactersAndKeepsHighBytes) {
  NodeEntry e = entry(3, 1, 0, 1, 1);
  e.bbsName = "Evil\x1b[2JBoard\x7f";
  e.city = "K\xf6ln";  // code page 437 letters stay as they are
  e.sysopName = "Ann\tExample";
  FitResult got = fitted({e}, {});
  const std::string& r = got.records[0];
  EXPECT_EQ(field(r, 6), "Evil?[2JBoard?      ");
  EXPECT_EQ(field(r, 5), "K\xf6ln         ");
  EXPECT_EQ(field(r, 7), "Ann?Example         ");
  EXPECT_EQ(got.controlByField[6], 1);
  EXPECT_EQ(got.controlByField[7], 1);
  EXPECT_EQ(got.controlByField[5], 0);
}

}  // namespace
}  // namespace hrmd::quillbrn

namespace hrmd::quillbrn {
namespace {

// A board of net 1 on `line` with these flags and the system name "Mill".
NodeEntry flagged(int line, const std::string& flags, int net = 1) {
  NodeEntry e;
  e.lineNumber = line;
  e.net = net;
  e.node = line;
  e.city = std::to_string(line);
  e.flags = flags;
  e.systemName = "Mill";
  return e;
}

TEST(FitEntriesTest, EachRecordHasTheTelnetAddressOfItsEntryInRecordOrder) {
  const std::vector<NodeEntry> entries = {
      flagged(1, "CM,ITN:2323,INA:one.example.net"),
      flagged(2, "CM,INA:two.example.net,IBN"),   // no telnet flag
      flagged(3, "ITN:three.example.net", 1000),  // skipped: net above 999
      flagged(4, "ITN:bad_host"),
      flagged(5, "MO,ITN,INA:five.example.net"),
  };
  const FitResult got = fitted(entries, {});
  ASSERT_EQ(got.records.size(), 4u);
  ASSERT_EQ(got.telnet.size(), got.records.size());
  EXPECT_EQ(got.telnet[0].host, "one.example.net");
  EXPECT_EQ(got.telnet[0].port, 2323);
  EXPECT_EQ(got.telnet[1].host, "");
  EXPECT_EQ(got.telnet[2].host, "");
  EXPECT_EQ(got.telnet[3].host, "five.example.net");
  EXPECT_EQ(got.telnet[3].port, 23);
  EXPECT_EQ(got.withTelnet, 2);
  EXPECT_EQ(got.mailOnly, 0);  // kept without --callers-only
  ASSERT_EQ(got.telnetNotes.size(), 1u);
  EXPECT_EQ(got.telnetNotes[0].lineNumber, 4);
  EXPECT_EQ(got.telnetNotes[0].text,
            "ITN host 'bad_host' is not a host name or an IP address; no telnet address");
}

TEST(FitEntriesTest, CallersOnlyLeavesOutAndCountsTheBoardsFlaggedMo) {
  const std::vector<NodeEntry> entries = {
      flagged(1, "CM,MO,IBN"),         flagged(2, "CM,ITN,INA:bbs.example.net"),
      flagged(3, "XA,U,MO"),           flagged(4, "CM,MO", 2),  // outside --net 1 first
      flagged(5, "MO,ITN:1000", 1000),  // left out as MO before its net is looked at
  };
  EntryFilters filters;
  filters.nets = {1, 1000};
  filters.callersOnly = true;
  const FitResult got = fitted(entries, filters);
  EXPECT_EQ(linesKept(got), std::vector<int>{2});
  EXPECT_EQ(got.mailOnly, 3);
  EXPECT_EQ(got.outsideFilters, 1);
  EXPECT_EQ(got.netTooBig, 0);
  ASSERT_EQ(got.notes.size(), 3u);
  EXPECT_EQ(got.notes[0].lineNumber, 1);
  EXPECT_EQ(got.notes[0].text, "flagged MO (no human callers), entry left out (--callers-only)");
  EXPECT_EQ(got.telnet.size(), 1u);
}

}  // namespace
}  // namespace hrmd::quillbrn

namespace hrmd::quillbrn {
namespace {

// Without -v no note is made, but every record and every count is the
// same: one entry for each kind of note, through both ways of fitting.
TEST(FitEntriesTest, CountsOnlyMakesNoNotesAndTheSameRecordsAndCounts) {
  std::vector<NodeEntry> entries = {entry(1, 1, 0, 1, 1),    entry(2, 1, 0, 1000, 1),
                                    entry(3, 1, 0, 1, 1000), entry(4, 1, 0, 1, 4),
                                    entry(5, 1, 0, 1, 5),    entry(6, 1, 0, 1, 6)};
  for (NodeEntry& e : entries) e.phone = "999-555-0100";  // fits
  entries[0].city = "Dalworthington Gardens TX";          // cut
  entries[0].baud = 115200;                               // cut
  entries[3].bbsName = "Evil\x1b[2JBoard";                // control characters
  entries[4].flags = "CM,MO";                             // left out with --callers-only
  entries[5].flags = "ITN:bad_host";                      // a telnet note
  EntryFilters filters;
  filters.callersOnly = true;
  const FitResult made = fitted(entries, filters, FitNotes::kMade);
  FitResult counted;
  for (const NodeEntry& e : entries) {
    fitEntry(e, filters, counted, FitNotes::kCountsOnly, kClassicLayout);
  }
  EXPECT_EQ(made.notes.size(), 6u);  // the two cuts, two numbers, control characters, MO
  EXPECT_EQ(made.telnetNotes.size(), 1u);
  EXPECT_TRUE(counted.notes.empty());
  EXPECT_TRUE(counted.telnetNotes.empty());
  EXPECT_EQ(counted.records, made.records);
  ASSERT_EQ(counted.telnet.size(), made.telnet.size());
  EXPECT_EQ(counted.cutByField, made.cutByField);
  EXPECT_EQ(counted.controlByField, made.controlByField);
  EXPECT_EQ(counted.netTooBig, 1);
  EXPECT_EQ(counted.nodeTooBig, 1);
  EXPECT_EQ(counted.mailOnly, 1);
  EXPECT_EQ(counted.withTelnet, made.withTelnet);
  EXPECT_EQ(counted.outsideFilters, made.outsideFilters);
}

}  // namespace
}  // namespace hrmd::quillbrn
