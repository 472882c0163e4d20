// A generated list of awkward lines read and fitted, compared with the
// plainest way of doing the same: fields split with find, texts copied,
// then mapped, then cut. The reader and the fitter do it in fewer passes;
// every text, count and note must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/list/node_flags.h"
#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/list/record_fitter.h"

namespace hrmd::quillbrn {
namespace {

// Bytes a text field may hold: blanks and underscores, control characters,
// and high bytes whose low seven bits are a comma or a colon.
const std::string kTextBytes = std::string("aZ09 _\t.-Jr\x01\x1b\x7f\xac\xba\xe9", 17);
// Once underscores become spaces, "_Sr" is a word of its own; " IV " needs its trailing blank
// trimmed before it is recognised.
const char* const kSuffixes[] = {" Jr", " jr.", " III", "_Sr", " IV "};
// 115200 is the one rate whose hundreds, 1152, take four digits; 33600 still fits in three as 336.
const char* const kBauds[] = {"300", "9600", " 9600 ", "_2400_", "33600", "115200", "0"};
// The near misses matter here: "M O", "mo" and "MOO" are not MO, while blanks, a tab or ":x"
// around it leave it MO. "\xac" is a comma with its high bit set and must not split the flags.
const char* const kFlags[] = {"CM",
                              "XA",
                              "U",
                              "MO",
                              " MO ",
                              "\tMO",
                              "M O",
                              "mo",
                              "MO:x",
                              "ITN",
                              "ITN:2323",
                              " ITN:x.example.net ",
                              "INA:bbs.example.net",
                              "",
                              "V32B",
                              "IBN:24554",
                              "\xac",
                              "MOO"};
// The repeated empty strings weight the draw, so about four lines in ten have no keyword.
const char* const kKeywords[] = {"", "", "", "", "Hub", "Pvt", "Hold", "Down", "Host", "Region"};

struct Line {
  std::string text;
  bool good;  // seven fields or more
};

// Makes list lines from a seeded generator. The test works its expected values out from each
// finished line, so nothing depends on the order in which the parts were drawn.
class Lines {
 public:
  explicit Lines(unsigned seed) : random_(seed) {}

  Line next() {
    const std::string keyword = pick(kKeywords);
    std::string line = keyword + "," + std::to_string(1 + below(999));
    line += "," + text() + "," + text() + "," + sysop() + "," + text() + "," + pick(kBauds);
    switch (below(8)) {
      case 0:
        break;  // no flags field
      case 1: {
        // Too few fields: cut before the baud rate. (A net line's boards
        // would be skipped after it, which other tests cover.)
        if (!keyword.empty()) break;
        // No text or rate holds a comma, so the last one stands before the baud rate and six
        // fields are left, one too few.
        const size_t cut = line.rfind(',');
        return {line.substr(0, cut), false};
      }
      default:
        line += ",";
        // Drawing no flags leaves a line ending in a comma: the flags field is there but empty.
        for (unsigned n = below(7), i = 0; i < n; ++i) {
          if (i > 0) line += ",";
          line += pick(kFlags);
        }
    }
    return {line, true};
  }

 private:
  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
  template <typename T, size_t N>
  const char* pick(const T (&from)[N]) {
    return from[below(N)];
  }
  // Up to 45 bytes: longer than any field, classic or wide.
  std::string text() {
    std::string out;
    // The length is drawn once, in the loop's first clause; drawing it in the condition would
    // favour short texts.
    for (unsigned n = below(46), i = 0; i < n; ++i) out += kTextBytes[below(kTextBytes.size())];
    return out;
  }
  std::string sysop() { return text() + (below(3) == 0 ? pick(kSuffixes) : ""); }

  std::mt19937 random_;
};

// The plain forms.
std::vector<std::string> plainSplit(std::string_view line) {
  // A line of n commas gives n + 1 fields, empty ones included: "a,,b," gives "a", "", "b" and "".
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string_view::npos;) {
    fields.emplace_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  fields.emplace_back(line.substr(start));
  return fields;
}

// Blanks and underscores are dropped in front but kept as spaces at the end: "__Bo_Ex_" becomes
// "Bo Ex ".
std::string plainTextField(const std::string& field) {
  const size_t begin = field.find_first_not_of(" _");
  std::string out = begin == std::string::npos ? "" : field.substr(begin);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

std::string plainTrimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Takes the last word, passing over one suffix: "Ann Example Jr" gives "Example". A name that is a
// single word is returned as it is, even "Jr".
std::string plainLastWord(const std::string& name) {
  std::string words = plainTrimmed(name);
  size_t space = words.find_last_of(" \t");
  if (space == std::string::npos) return words;
  std::string last = words.substr(space + 1);
  std::transform(last.begin(), last.end(), last.begin(), ::toupper);
  for (const char* suffix : {"JR", "JR.", "SR", "SR.", "II", "III", "IV"}) {
    if (last == suffix) {
      words = plainTrimmed(words.substr(0, space));
      space = words.find_last_of(" \t");
      if (space == std::string::npos) return words;
      // Only one suffix is passed over, so "Ann Example Jr III" gives "Jr".
      break;
    }
  }
  return words.substr(space + 1);
}

bool plainMailOnly(const std::string& flags) {
  for (const std::string& flag : plainSplit(flags)) {
    const std::string trimmed = plainTrimmed(flag);
    // Without a colon, find gives npos and the whole flag is compared; "MO:x" is compared as "MO".
    if (trimmed.substr(0, trimmed.find(':')) == "MO") return true;
  }
  return false;
}

std::string plainHarmless(std::string text) {
  for (char& c : text) {
    // One byte replaces one byte, so lengths and cuts stay the same. The cast keeps bytes above
    // 127 from counting as negative, and so as control characters, where char is signed.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return text;
}

struct Expected {
  int lineNumber = 0;
  std::string bbs, city, sysop, last, phone, systemName, flags;
  long baud = 0;
  std::string status;  // the extension's: "Down", "Hold" or blank
};

TEST(GeneratedListTest, ReadsAndFitsEveryLineAsThePlainWayDoes) {
  Lines generate(1996);
  std::string list;
  std::vector<Expected> expected;
  std::vector<int> badLines;
  for (int lineNumber = 1; lineNumber <= 3000; ++lineNumber) {
    const Line line = generate.next();
    // Even lines end in CR LF and odd ones in LF, so both ends are met within one list.
    list += line.text + (lineNumber % 2 == 0 ? "\r\n" : "\n");
    if (!line.good) {
      badLines.push_back(lineNumber);
      continue;
    }
    const std::vector<std::string> f = plainSplit(line.text);
    Expected e;
    e.lineNumber = lineNumber;
    e.bbs = plainTextField(f[2]);
    e.city = plainTextField(f[3]);
    e.sysop = plainTextField(f[4]);
    e.last = plainLastWord(e.sysop);
    // A phone of spaces alone gives npos, which min turns into the size, so substr returns an
    // empty text instead of throwing.
    e.phone = f[5].substr(std::min(f[5].find_first_not_of(' '), f[5].size()));
    std::string baud = f[6];
    // stol skips leading spaces and stops at trailing ones, but an underscore in front would make
    // it throw.
    std::replace(baud.begin(), baud.end(), '_', ' ');
    e.baud = std::stol(baud);
    e.systemName = f[2];
    std::string keyword = f[0];
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    e.status = keyword == "DOWN" ? "Down" : keyword == "HOLD" ? "Hold" : "    ";
    if (f.size() > 7) {
      // The flags stay one text, commas and all. In ",1,A,B,C,D,300,CM" the seven fields hold 8
      // bytes, so the flags start at 7 + 8 = 15.
      size_t flagsAt = 7;  // after seven commas
      for (size_t i = 0; i < 7; ++i) flagsAt += f[i].size();
      e.flags = line.text.substr(flagsAt);
    }
    expected.push_back(e);
  }

  const NodeListContents got = readNodeList(list, InputFormat::kNodeList);
  std::vector<int> gotBad;
  for (const BadLine& bad : got.badLines) gotBad.push_back(bad.lineNumber);
  EXPECT_EQ(gotBad, badLines);
  // The loop below indexes both lists together, so a difference in count must end the test here.
  ASSERT_EQ(got.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const NodeEntry& g = got.entries[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("line " + std::to_string(e.lineNumber));
    ASSERT_EQ(g.lineNumber, e.lineNumber);
    EXPECT_EQ(g.bbsName, e.bbs);
    EXPECT_EQ(g.city, e.city);
    EXPECT_EQ(g.sysopName, e.sysop);
    EXPECT_EQ(g.sysopLastName, e.last);
    EXPECT_EQ(g.phone, e.phone);
    EXPECT_EQ(g.baud, e.baud);
    EXPECT_EQ(g.systemName, e.systemName);
    EXPECT_EQ(g.flags, e.flags);
    EXPECT_EQ(readBoardFlags(g.flags, g.systemName).mailOnly, plainMailOnly(e.flags));
  }

  for (const Layout* layout : {&kClassicLayout, &kWideLayout}) {
    SCOPED_TRACE(std::string(layout->name));
    // Fitting adds to the result entry by entry, so each layout starts with an empty one.
    FitResult fit;
    for (const NodeEntry& entry : got.entries) fitEntry(entry, {}, fit, FitNotes::kMade, *layout);
    ASSERT_EQ(fit.records.size(), expected.size());
    // Field numbers index these counts directly, hence the one extra place.
    std::array<int, kMaxFieldCount + 1> cut{};
    std::array<int, kMaxFieldCount + 1> control{};
    std::vector<std::string> notes;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Expected& e = expected[i];
      const std::string& record = fit.records[i];
      const struct {
        int field;
        const std::string& value;
      } texts[] = {{3, e.phone}, {5, e.city}, {6, e.bbs}, {7, e.sysop}, {8, e.last}};
      for (const auto& [field, value] : texts) {
        const auto width = static_cast<size_t>(layout->fieldWidths[field]);
        const std::string shown = plainHarmless(value);
        // Control characters are replaced before the cut, and short texts are then padded with
        // spaces to the field's full width.
        std::string written = shown.substr(0, width);
        written.resize(width, ' ');
        EXPECT_EQ(record.substr(static_cast<size_t>(layout->fieldOffsets[field]), width), written)
            << "line " << e.lineNumber << " field " << field;
        const std::string name(fieldName(field));
        // The order of these checks is the order expected of the notes: fields by number, and
        // within a field control characters before the cut.
        if (shown != value) {
          ++control[field];
          notes.push_back(name + " has control characters, shown as '?'");
        }
        if (value.size() > width) {
          ++cut[field];
          notes.push_back(name + " '" + shown + "' cut to '" + shown.substr(0, width) + "'");
        }
        // A classic record cuts a rate of four digits of hundreds; a wide
        // one keeps it whole beside the record, in the extension file.
        const bool wide = !layout->extensionFileName.empty();
        // Baud is field 4, so its note belongs between the phone's and the city's. 115200 is kept
        // as "115", which the screen shows as 11500.
        if (field == 3 && e.baud >= 100'000 && !wide) {
          ++cut[4];
          const std::string kept = std::to_string(e.baud / 100).substr(0, 3);
          notes.push_back("baud " + std::to_string(e.baud) + " cut to '" + kept +
                          "', which the record screen shows as " + kept + "00");
        }
      }
      if (!layout->extensionFileName.empty()) {
        // Four characters of status are followed by the rate, right-aligned in eight: "Down
        // 115200". A rate below 100000 leaves those eight blank.
        const std::string held = e.baud >= 100'000 ? std::to_string(e.baud) : "";
        EXPECT_EQ(fit.extension.substr(i * kExtensionEntryLength, kExtensionEntryLength),
                  e.status + std::string(8 - held.size(), ' ') + held)
            << "line " << e.lineNumber;
      }
    }
    EXPECT_EQ(fit.extension.size(),
              layout->extensionFileName.empty() ? 0 : expected.size() * kExtensionEntryLength);
    EXPECT_EQ(fit.cutByField, cut);
    EXPECT_EQ(fit.controlByField, control);
    std::vector<std::string> gotNotes;
    for (const FitNote& note : fit.notes) gotNotes.push_back(note.text);
    // Comparing the whole lists catches a missing, extra or misplaced note as well as a wrong
    // text.
    EXPECT_EQ(gotNotes, notes);
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
