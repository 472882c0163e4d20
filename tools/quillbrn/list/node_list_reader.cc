#include "quillbrn/list/node_list_reader.h"

#include <algorithm>
#include <array>

#include "quillbrn/intake/list_lines.h"
#include "quillbrn/list/byte_search.h"
#include "quillbrn/report/report_text.h"
#include "text/case_folding.h"
#include "text/fields.h"

namespace hrmd::quillbrn {

namespace {

// Numbers past this are all "too big" to the builder; reading no further
// keeps the arithmetic safe for a line of a thousand digits.
constexpr long kNumberCap = 1'000'000'000L;

enum class Keyword { kNone, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown };

struct KeywordName {
  std::string_view name;
  Keyword keyword;
};

constexpr std::array<KeywordName, 8> kKeywords = {{
    {"", Keyword::kNone},
    {"ZONE", Keyword::kZone},
    {"REGION", Keyword::kRegion},
    {"HOST", Keyword::kHost},
    {"HUB", Keyword::kHub},
    {"PVT", Keyword::kPvt},
    {"HOLD", Keyword::kHold},
    {"DOWN", Keyword::kDown},
}};

const KeywordName* findKeyword(std::string_view text) {
  for (const KeywordName& k : kKeywords) {
    if (equalFolded(k.name, text)) return &k;
  }
  return nullptr;
}

// A whole field of digits, or false. A number too long to read whole keeps
// its leading digits (below the cap) and sets `digits` to the count of all
// its digits, leading zeros aside; `digits` is 0 for a number read whole.
bool readNumber(std::string_view text, long& value, int* digits = nullptr) {
  if (text.empty()) return false;
  value = 0;
  int significant = 0;
  bool cut = false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (significant > 0 || c != '0') ++significant;
    if (!cut && value > (kNumberCap - (c - '0')) / 10) cut = true;
    if (!cut) value = value * 10 + (c - '0');
  }
  if (digits != nullptr) *digits = cut ? significant : 0;
  return true;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// `text` without the leading and trailing bytes `drop` says yes to. Read a
// byte at a time: the fields are short, and a call per blank was a tenth
// of a build.
template <typename Drop>
std::string_view trimmedBy(std::string_view text, const Drop& drop) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && drop(text[begin])) ++begin;
  while (end > begin && drop(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A text field without the spaces in front, which would sort it before
// every letter ("_Dallas" is a leading space once underscores are spaces).
std::string_view afterLeadingSpaces(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  return text.substr(begin);
}

std::string withoutLeadingSpaces(std::string_view text) {
  return std::string(afterLeadingSpaces(text));
}

// A node-list text field into `to`: underscores stand for spaces, so
// leading ones go with the leading spaces. `to` is the reader's own, kept
// from line to line, so its room is reused.
void assignTextField(std::string& to, std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '_')) ++begin;
  const size_t size = text.size() - begin;
  to.resize(size);
  // Copied and mapped in one pass, which the compiler does many bytes at a
  // time.
  const char* from = text.data() + begin;
  char* out = to.data();
  for (size_t i = 0; i < size; ++i) out[i] = from[i] == '_' ? ' ' : from[i];
}

// The suffixes a sysop's last name is not filed under.
constexpr std::array<std::string_view, 7> kNameSuffixes = {"Jr", "Jr.", "Sr", "Sr.",
                                                           "II", "III", "IV"};

bool isNameSuffix(std::string_view word) {
  return std::any_of(kNameSuffixes.begin(), kNameSuffixes.end(),
                     [&](std::string_view suffix) { return equalFolded(suffix, word); });
}

// Where the last blank of `text` is; npos for none.
size_t lastBlankBefore(std::string_view text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (isBlank(text[i])) return i;
  }
  return std::string_view::npos;
}

// lastWordOf, as a view into `name`.
std::string_view lastWord(std::string_view name) {
  std::string_view words = trimmedBy(name, isBlank);
  size_t space = lastBlankBefore(words);
  if (space == std::string_view::npos) return words;
  if (isNameSuffix(words.substr(space + 1))) {
    words = trimmedBy(words.substr(0, space), isBlank);
    space = lastBlankBefore(words);
    if (space == std::string_view::npos) return words;
  }
  return words.substr(space + 1);
}

// Whether the sink wants an entry with these numbers; one it does not is
// counted and goes no further, its texts never made.
bool wanted(const EntrySink& sink, const NodeEntry& entry, NodeListContents& out) {
  if (!sink.wanted || sink.wanted(entry)) return true;
  ++out.notWanted;
  return false;
}

// How much of a field a report shows, so a damaged line cannot flood it.
constexpr size_t kFieldShown = 30;

// The fields a node-list line has before its flags.
constexpr size_t kFieldsBeforeFlags = 7;

// A line's first seven fields into `fields`, and into `flags` all after the
// seventh's comma, commas and all. Returns the count of fields when the
// line has seven or fewer, else 8 (the flags are then fields 8 and on, and
// are split by their reader).
size_t splitFields(std::string_view line, std::array<std::string_view, kFieldsBeforeFlags>& fields,
                   std::string_view& flags) {
  size_t count = 0;
  size_t start = 0;
  for (size_t comma; (comma = findByte(line, start, ',')) < line.size();) {
    fields[count++] = line.substr(start, comma - start);
    start = comma + 1;
    if (count == kFieldsBeforeFlags) {
      flags = line.substr(start);
      return kFieldsBeforeFlags + 1;
    }
  }
  fields[count++] = line.substr(start);
  return count;
}

// The baud field with the blanks and underscores some lists put around it.
bool readBaud(std::string_view text, long& baud, int* digits = nullptr) {
  return readNumber(trimmedBy(text, [](char c) { return isBlank(c) || c == '_'; }), baud, digits);
}

BoardStatus statusOf(Keyword keyword) {
  return keyword == Keyword::kDown   ? BoardStatus::kDown
         : keyword == Keyword::kHold ? BoardStatus::kHold
                                     : BoardStatus::kListed;
}

// The lines that set the net, from the top of the list down: a rejected one
// leaves its boards without a net of their own.
enum class Level { kZone, kRegion, kHost, kNone };

Level levelOf(Keyword keyword) {
  switch (keyword) {
    case Keyword::kZone:
      return Level::kZone;
    case Keyword::kRegion:
      return Level::kRegion;
    case Keyword::kHost:
      return Level::kHost;
    default:
      return Level::kNone;
  }
}

const char* const kLevelNames[] = {"Zone", "Region", "Host"};

// The lines that end the skip after a rejected line of `level`.
std::string nextGoodLines(Level level) {
  switch (level) {
    case Level::kZone:
      return "Zone line";
    case Level::kRegion:
      return "Region or Zone line";
    default:
      return "Host, Region or Zone line";
  }
}

class NodeListReader {
 public:
  NodeListReader(NodeListContents& out, const EntrySink& sink) : out_(out), sink_(sink) {}

  void readLine(std::string_view line, int lineNumber) {
    if (std::all_of(line.begin(), line.end(), isBlank) || line[0] == ';') return;
    std::array<std::string_view, kFieldsBeforeFlags>& fields = fields_;
    std::string_view flags;
    const size_t fieldCount = splitFields(line, fields, flags);
    const KeywordName* keyword = findKeyword(fields[0]);
    const Level level = keyword == nullptr ? Level::kNone : levelOf(keyword->keyword);
    if (fieldCount < kFieldsBeforeFlags) {
      bad(lineNumber, level,
          "not a node-list line (" + std::to_string(fieldCount) +
              " fields where 7 or more are needed)");
      return;
    }
    if (keyword == nullptr) {
      bad(lineNumber, level, "unknown keyword " + quoted(fields[0], kFieldShown));
      return;
    }
    long number = 0;
    int numberDigits = 0;
    if (!readNumber(fields[1], number, &numberDigits)) {
      bad(lineNumber, level,
          "the number field " + quoted(fields[1], kFieldShown) + " is not a number");
      return;
    }
    long baud = 0;
    int baudDigits = 0;
    if (!readBaud(fields[6], baud, &baudDigits)) {
      bad(lineNumber, level,
          "the baud rate " + quoted(fields[6], kFieldShown) + " is not a number");
      return;
    }
    // Under a rejected net line, a board is skipped until a good line at
    // that level or above gives it a net again.
    if (skipping_ != Level::kNone) {
      if (level > skipping_) {
        out_.skippedUnderBadNet.push_back(
            {lineNumber, std::string("under the rejected ") +
                             kLevelNames[static_cast<int>(skipping_)] + " line " +
                             std::to_string(skippedSince_) + ", entry skipped"});
        return;
      }
      skipping_ = Level::kNone;
    }
    int n = static_cast<int>(number);
    switch (keyword->keyword) {
      case Keyword::kZone:
        zone_ = n;
        region_ = 0;
        net_ = n;
        netDigits_ = numberDigits;
        break;
      case Keyword::kRegion:
        region_ = n;
        net_ = n;
        netDigits_ = numberDigits;
        break;
      case Keyword::kHost:
        net_ = n;
        netDigits_ = numberDigits;
        break;
      default:
        break;
    }
    bool coordinator = level != Level::kNone;
    NodeEntry& entry = entry_;
    entry.lineNumber = lineNumber;
    entry.zone = zone_;
    entry.region = region_;
    entry.net = net_;
    entry.netDigits = netDigits_;
    entry.node = coordinator ? 0 : n;
    entry.nodeDigits = coordinator ? 0 : numberDigits;
    if (!wanted(sink_, entry, out_)) return;
    assignTextField(entry.bbsName, fields[2]);
    assignTextField(entry.city, fields[3]);
    assignTextField(entry.sysopName, fields[4]);
    entry.sysopLastName.assign(lastWord(entry.sysopName));
    entry.phone.assign(afterLeadingSpaces(fields[5]));
    entry.baud = baud;
    entry.baudDigits = baudDigits;
    entry.status = statusOf(keyword->keyword);
    entry.systemName.assign(fields[2]);
    entry.flags.assign(flags);
    // A sink that keeps the entry takes its strings; one that fits it and
    // lets go leaves them to be filled again, in the room they have.
    sink_.take(std::move(entry));
  }

 private:
  // A rejected Zone, Region or Host line also starts the skip of its boards,
  // and its report says so.
  void bad(int lineNumber, Level level, std::string reason) {
    if (level != Level::kNone) {
      reason += "; the boards under it are skipped up to the next good " + nextGoodLines(level);
      if (skipping_ == Level::kNone || level < skipping_) {
        skipping_ = level;
        skippedSince_ = lineNumber;
      }
    }
    out_.badLines.push_back({lineNumber, std::move(reason)});
  }

  NodeListContents& out_;
  const EntrySink& sink_;
  std::array<std::string_view, kFieldsBeforeFlags> fields_;  // the current line's
  NodeEntry entry_;  // the current line's, its strings' room kept from line to line
  int zone_ = 0;
  int region_ = 0;
  int net_ = 0;
  int netDigits_ = 0;
  Level skipping_ = Level::kNone;  // the level of the rejected line, if any
  int skippedSince_ = 0;           // that line's number
};

// One CSV line into fields: commas separate, a field in double quotes may
// hold commas and doubled quotes, blanks around unquoted fields are dropped.
bool splitCsv(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) return false;  // no closing quote
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] != ',') return false;
    } else {
      size_t comma = line.find(',', i);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      field = std::string(trimmed(line.substr(i, end - i), " \t"));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

void readCsvLine(std::string_view line, int lineNumber, NodeListContents& out,
                 const EntrySink& sink) {
  if (trimmed(line, " \t").empty() || line[0] == '#') return;
  std::vector<std::string> fields;
  if (!splitCsv(line, fields)) {
    out.badLines.push_back({lineNumber, "a quoted field has no closing quote"});
    return;
  }
  // A heading line naming the columns is passed over.
  if (lineNumber == 1 && equalFolded(fields[0], "net")) return;
  if (fields.size() != 7 && fields.size() != 8) {
    out.badLines.push_back({lineNumber, std::to_string(fields.size()) +
                                            " fields where net,node,phone,baud,city,bbs,"
                                            "sysop[,last name] are needed"});
    return;
  }
  long net = 0;
  long node = 0;
  long baud = 0;
  int netDigits = 0;
  int nodeDigits = 0;
  int baudDigits = 0;
  if (!readNumber(fields[0], net, &netDigits)) {
    out.badLines.push_back(
        {lineNumber, "the net " + quoted(fields[0], kFieldShown) + " is not a number"});
    return;
  }
  if (!readNumber(fields[1], node, &nodeDigits)) {
    out.badLines.push_back(
        {lineNumber, "the node " + quoted(fields[1], kFieldShown) + " is not a number"});
    return;
  }
  if (!readBaud(fields[3], baud, &baudDigits)) {
    out.badLines.push_back(
        {lineNumber, "the baud rate " + quoted(fields[3], kFieldShown) + " is not a number"});
    return;
  }
  NodeEntry entry;
  entry.lineNumber = lineNumber;
  entry.net = static_cast<int>(net);
  entry.netDigits = netDigits;
  entry.node = static_cast<int>(node);
  entry.nodeDigits = nodeDigits;
  if (!wanted(sink, entry, out)) return;
  // A quoted field keeps its blanks, but none in front.
  entry.phone = withoutLeadingSpaces(fields[2]);
  entry.baud = baud;
  entry.baudDigits = baudDigits;
  entry.city = withoutLeadingSpaces(fields[4]);
  entry.bbsName = withoutLeadingSpaces(fields[5]);
  entry.sysopName = withoutLeadingSpaces(fields[6]);
  entry.sysopLastName =
      fields.size() == 8 ? withoutLeadingSpaces(fields[7]) : lastWordOf(fields[6]);
  sink.take(std::move(entry));
}

}  // namespace

std::string lastWordOf(std::string_view name) {
  return std::string(lastWord(name));
}

NodeListContents readNodeList(std::string_view text, InputFormat format, const EntrySink& sink) {
  NodeListContents out;
  // Spreadsheets save CSV with a byte order mark in front of the heading.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  ListLines lines(text);
  NodeListReader reader(out, sink);
  int lineNumber = 0;
  for (std::string_view line; lines.next(line);) {
    ++lineNumber;
    if (format == InputFormat::kNodeList) {
      reader.readLine(line, lineNumber);
    } else {
      readCsvLine(line, lineNumber, out, sink);
    }
  }
  return out;
}

NodeListContents readNodeList(std::string_view text, InputFormat format) {
  std::vector<NodeEntry> entries;
  NodeListContents out = readNodeList(
      text, format, {[&](NodeEntry&& entry) { entries.push_back(std::move(entry)); }, {}});
  out.entries = std::move(entries);
  return out;
}

}  // namespace hrmd::quillbrn
