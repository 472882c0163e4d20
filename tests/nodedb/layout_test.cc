#include "nodedb/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nodedb/node_record.h"

namespace hrmd {
namespace {

// One row of a record table of harrowmeldine(5): "1 Net|0|3|3 digits ...".
struct PageField {
  int number = 0;
  int offset = 0;
  int width = 0;
};

std::string manPage() {
  std::ifstream in(std::string(HRMD_SOURCE_DIR) + "/man/harrowmeldine.5");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The record tables of the page, in its order: every table whose first
// row after the heading is field 1, Net.
std::vector<std::vector<PageField>> recordTables(const std::string& page) {
  std::vector<std::vector<PageField>> tables;
  std::istringstream lines(page);
  std::string line;
  std::vector<PageField>* table = nullptr;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line == ".TS") {
      inTable = true;
      table = nullptr;
      continue;
    }
    if (line == ".TE") {
      inTable = false;
      continue;
    }
    if (!inTable) continue;
    if (line.starts_with("1 Net|")) {
      tables.emplace_back();
      table = &tables.back();
    }
    if (table == nullptr || line.empty() || line[0] < '1' || line[0] > '9') continue;
    PageField field;
    char bar = 0;
    std::istringstream row(line);
    row >> field.number;
    std::string name;
    std::getline(row, name, '|');
    row >> field.offset >> bar >> field.width;
    table->push_back(field);
  }
  return tables;
}

void expectPageHolds(const std::vector<PageField>& rows, const Layout& layout) {
  ASSERT_EQ(static_cast<int>(rows.size()), layout.fieldCount) << layout.name;
  for (const PageField& row : rows) {
    SCOPED_TRACE(std::string(layout.name) + " field " + std::to_string(row.number));
    EXPECT_EQ(row.offset, layout.fieldOffsets[row.number]);
    EXPECT_EQ(row.width, layout.fieldWidths[row.number]);
  }
}

// "9,999" for 9999.
std::string withCommas(int n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

TEST(Layout, TheTablesAreTheOnesTheManualPageStates) {
  const std::string page = manPage();
  const std::vector<std::vector<PageField>> tables = recordTables(page);
  ASSERT_EQ(tables.size(), 2u) << "the classic record, then the wide one";
  expectPageHolds(tables[0], kClassicLayout);
  expectPageHolds(tables[1], kWideLayout);
  // The lengths, entries and capacities the text states.
  for (const std::string& stated : {
           "records of " + std::to_string(kClassicLayout.recordLength) + " bytes each",
           "one entry of " + std::to_string(kClassicLayout.positionEntryLength) + " bytes",
           "at most " + withCommas(kClassicLayout.recordCapacity) + " boards",
           "nine fields, " + std::to_string(kWideLayout.recordLength) + " bytes",
           "A position entry is " + std::to_string(kWideLayout.positionEntryLength) + " bytes",
           "at most " + withCommas(kWideLayout.recordCapacity) + " boards",
           std::string(".BR ") + std::string(kWideLayout.dataFileName),
           std::string(".BR ") + std::string(kWideLayout.telnetFileName),
       }) {
    EXPECT_NE(page.find(stated), std::string::npos) << stated;
  }
}

// Each field follows the one before it, and the record is their sum: no
// gap a reader could take for a field, no overlap.
TEST(Layout, FieldsFollowOneAnotherAndFillTheRecord) {
  for (const Layout* layout : {&kClassicLayout, &kWideLayout}) {
    SCOPED_TRACE(std::string(layout->name));
    int at = 0;
    for (int f = 1; f <= layout->fieldCount; ++f) {
      EXPECT_EQ(layout->fieldOffsets[f], at) << "field " << f;
      at += layout->fieldWidths[f];
    }
    EXPECT_EQ(at, layout->recordLength);
    // The sysop name and the last name the SYSOP key searches are as wide,
    // so the entry's frame (the name's) is the searched field's width.
    EXPECT_EQ(layout->fieldWidths[7], layout->fieldWidths[8]);
    // The capacity is the largest number an entry's digits write.
    EXPECT_EQ(std::to_string(layout->recordCapacity).size(),
              static_cast<size_t>(layout->positionEntryLength));
    EXPECT_EQ(std::to_string(layout->recordCapacity + 1).size(),
              static_cast<size_t>(layout->positionEntryLength) + 1);
  }
}

// The classic table is the one classic databases have always had, byte for
// byte: the door's only description of them.
TEST(Layout, TheClassicTableIsTheClassicFormat) {
  const int widths[] = {0, 3, 3, 13, 3, 13, 20, 20, 20};
  const int offsets[] = {0, 0, 3, 6, 19, 22, 35, 55, 75};
  ASSERT_EQ(kClassicLayout.fieldCount, 8);
  for (int f = 1; f <= kClassicLayout.fieldCount; ++f) {
    EXPECT_EQ(kClassicLayout.fieldWidths[f], widths[f]) << f;
    EXPECT_EQ(kClassicLayout.fieldOffsets[f], offsets[f]) << f;
  }
  EXPECT_EQ(kClassicLayout.recordLength, 95);
  EXPECT_EQ(kClassicLayout.recordCapacity, 9999);
  EXPECT_EQ(kClassicLayout.positionEntryLength, 4);
  EXPECT_EQ(kClassicLayout.dataFileName, "HRMD.DAT");
  EXPECT_EQ(kClassicLayout.telnetFileName, "HRMDTEL.DAT");
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    const std::string keyString(sortKeyInfo(key).keyString);
    EXPECT_EQ(kClassicLayout.groupFileName(key), "HM" + keyString + ".ALF");
    EXPECT_EQ(kClassicLayout.positionFileName(key), keyString + ".NDX");
    EXPECT_EQ(kClassicLayout.keyPartLength(key), sortKeyInfo(key).keyPartLength);
  }
}

// A door of the classic layout must never open a wide build's files.
TEST(Layout, NoWideFileHasAClassicName) {
  std::vector<std::string> classic = {std::string(kClassicLayout.dataFileName),
                                      std::string(kClassicLayout.telnetFileName)};
  std::vector<std::string> wide = {std::string(kWideLayout.dataFileName),
                                   std::string(kWideLayout.telnetFileName)};
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    classic.push_back(kClassicLayout.groupFileName(key));
    classic.push_back(kClassicLayout.positionFileName(key));
    wide.push_back(kWideLayout.groupFileName(key));
    wide.push_back(kWideLayout.positionFileName(key));
  }
  for (const std::string& name : wide) {
    EXPECT_EQ(std::find(classic.begin(), classic.end(), name), classic.end()) << name;
  }
  EXPECT_EQ(kWideLayout.groupFileName(SortKey::kBbs), "HWBBS.ALF");
  EXPECT_EQ(kWideLayout.positionFileName(SortKey::kNet), "NET.WDX");
}

// What a search compares for a typed text, and what its no-match notice
// shows: a wide number filled with zeros to its field, and shown as typed.
TEST(Layout, AWideNumberIsLookedUpAsThatNumberAlone) {
  struct Case {
    const Layout* layout;
    SortKey key;
    const char* typed;
    const char* searched;
    const char* notice;
  };
  const Case cases[] = {
      {&kWideLayout, SortKey::kNet, "250", "00250", "250"},
      {&kWideLayout, SortKey::kNet, "5020", "05020", "5020"},
      {&kWideLayout, SortKey::kNet, "32767", "32767", "32767"},
      {&kWideLayout, SortKey::kNode, "1", "00001", "1"},
      {&kWideLayout, SortKey::kNode, "0", "00000", "0"},
      {&kWideLayout, SortKey::kNet, "00250", "00250", "00250"},
      // Blanks around the digits, which the echo does not show, are left out.
      {&kWideLayout, SortKey::kNet, " 25", "00025", "25"},
      {&kWideLayout, SortKey::kNode, "1 ", "00001", "1"},
      {&kWideLayout, SortKey::kNode, "  1  ", "00001", "1"},
      {&kWideLayout, SortKey::kNet, " 5020", "05020", "5020"},
      // Not a number of at most five digits: as typed, and it matches nothing.
      {&kWideLayout, SortKey::kNet, "123456", "123456", "123456"},
      {&kWideLayout, SortKey::kNet, " 123456", " 123456", " 123456"},
      {&kWideLayout, SortKey::kNet, "2:50", "2:50", "2:50"},
      {&kWideLayout, SortKey::kNode, "1a", "1a", "1a"},
      {&kWideLayout, SortKey::kNet, "1 2", "1 2", "1 2"},
      {&kWideLayout, SortKey::kNet, "   ", "   ", "   "},
      // The other keys as in a classic database.
      {&kWideLayout, SortKey::kCity, "dal", "DAL", "DAL"},
      {&kWideLayout, SortKey::kPhone, "7-495", "7-495", "7-495"},
      {&kWideLayout, SortKey::kBaud, " 96", " 96", " 96"},
      // A classic database's nets and nodes go as typed, blanks and all,
      // matched by their first digits.
      {&kClassicLayout, SortKey::kNet, "25", "25", "25"},
      {&kClassicLayout, SortKey::kNet, " 1", " 1", " 1"},
      {&kClassicLayout, SortKey::kNode, "1a", "1a", "1a"},
      {&kClassicLayout, SortKey::kSysop, "smi", "SMI", "SMI"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.layout->name) + " " +
                              std::string(sortKeyInfo(c.key).keyString) + " '" + c.typed + "'";
    EXPECT_EQ(c.layout->searchTextFor(c.key, c.typed), c.searched) << label;
    EXPECT_EQ(c.layout->noticeTextFor(c.key, c.typed), c.notice) << label;
  }
}

TEST(Layout, StoredNumbersAreShownAsCallersWriteThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"05020", "5020"}, {"00250", "250"}, {"00000", "0"}, {"32767", "32767"},
      {"009", "9"},      {"1a   ", "1a"},  {"     ", ""},  {"", ""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(numberShown(stored), shown) << stored;
  EXPECT_EQ(wholeNumberField(250, 5), "00250");
  EXPECT_EQ(wholeNumberField(32767, 5), "32767");
  EXPECT_EQ(wholeNumberField(0, 5), "00000");
}

// Both layouts' number fields come from the one writer, appended after the
// fields before them: zeros in front of a net, node or zone, spaces in
// front of a baud. A number too long for its field is written whole, for
// the builder to skip or cut.
TEST(Layout, NumberFieldsAreTheirDigitsRightAligned) {
  const struct {
    long n;
    int width;
    char fill;
    const char* field;
  } rows[] = {
      {9, 3, '0', "009"},         {0, 3, '0', "000"},
      {999, 3, '0', "999"},       {1000, 3, '0', "1000"},
      {250, 5, '0', "00250"},     {32767, 5, '0', "32767"},
      {0, 5, '0', "00000"},       {99999, 5, '0', "99999"},
      {100000, 5, '0', "100000"}, {1234567890, 5, '0', "1234567890"},
      {96, 3, ' ', " 96"},        {0, 3, ' ', "  0"},
      {3, 3, ' ', "  3"},         {999, 3, ' ', "999"},
      {1152, 3, ' ', "1152"},     {-5, 3, ' ', " -5"},
  };
  for (const auto& row : rows) {
    std::string record = "ab";
    appendNumberField(record, row.n, row.width, row.fill);
    EXPECT_EQ(record, std::string("ab") + row.field)
        << row.n << " in " << row.width << " filled with '" << row.fill << "'";
  }
}

}  // namespace
}  // namespace hrmd
