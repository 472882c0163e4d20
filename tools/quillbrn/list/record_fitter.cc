#include "quillbrn/list/record_fitter.h"

#include <algorithm>

#include "text/control_characters.h"

namespace hrmd::quillbrn {

namespace {

constexpr std::string_view kFieldNames[kMaxFieldCount + 1] = {
    "", "net", "node", "phone", "baud", "city", "BBS name", "sysop", "last name", "zone"};

// A number as the list states it: "1234", or for one too long to read
// whole its leading digits and its length ("999999999... (100000 digits)").
std::string numberText(long value, int digits) {
  if (digits == 0) return std::to_string(value);
  return std::to_string(value) + "... (" + std::to_string(digits) + " digits)";
}

bool wanted(const std::set<int>& values, int value) {
  return values.empty() || values.count(value) > 0;
}

// Whether `text` holds a control character. The bytes' tests are or-ed as
// a number, which lets the compiler test many bytes at a time: a build
// tests every byte of every text field.
bool hasControlCharacters(std::string_view text) {
  unsigned found = 0;
  for (const char c : text) found |= isControlCharacter(c) ? 1U : 0U;
  return found != 0;
}

class Fitter {
 public:
  Fitter(const EntryFilters& filters, FitResult& out, FitNotes notes, const Layout& layout)
      : filters_(filters), out_(out), notes_(notes == FitNotes::kMade), layout_(layout) {}

  void fit(const NodeEntry& e) {
    if (!filters_.keeps(e)) {
      ++out_.outsideFilters;
      return;
    }
    BoardFlags flags = readBoardFlags(e.flags, e.systemName);
    if (filters_.callersOnly && flags.mailOnly) {
      ++out_.mailOnly;
      note(e, [] { return "flagged MO (no human callers), entry left out (--callers-only)"; });
      return;
    }
    const int largest = layout_.largestNumber;
    auto above = [largest] { return " is above " + std::to_string(largest) + ", entry skipped"; };
    if (layout_.wide() && e.zone > largest) {
      ++out_.zoneTooBig;
      note(e, [&] { return "zone " + std::to_string(e.zone) + above(); });
      return;
    }
    if (e.net > largest) {
      ++out_.netTooBig;
      note(e, [&] { return "net " + numberText(e.net, e.netDigits) + above(); });
      return;
    }
    if (e.node > largest) {
      ++out_.nodeTooBig;
      note(e, [&] { return "node " + numberText(e.node, e.nodeDigits) + above(); });
      return;
    }
    // Each field is written straight into the record, in its own string
    // or in the one the compact records make each in.
    std::string apart;
    const bool compact = out_.kept == RecordsKept::kCompact;
    if (compact && !out_.compact) out_.compact = std::make_shared<CompactRecords>(layout_);
    std::string& record = compact ? out_.compact->next() : apart;
    if (!compact) record.reserve(static_cast<size_t>(layout_.recordLength));
    number(record, 1, e.net);
    number(record, 2, e.node);
    const std::string_view phone = withoutCountryCode(e.phone);
    text(record, e, 3, phone);
    if (phone.size() > static_cast<size_t>(layout_.fieldWidths[3])) countCountryCode(phone);
    baud(record, e);
    text(record, e, 5, e.city);
    text(record, e, 6, e.bbsName);
    text(record, e, 7, e.sysopName);
    text(record, e, 8, e.sysopLastName);
    if (layout_.fieldCount >= kZoneField) number(record, kZoneField, e.zone);
    if (!layout_.extensionFileName.empty()) extension(e);
    if (compact) {
      out_.compact->add();
    } else {
      out_.records.push_back(std::move(apart));
    }
    ++out_.recordCount;
    countZone(e.zone);
    if (!flags.telnet.host.empty()) ++out_.withTelnet;
    if (notes_ && !flags.telnetProblem.empty()) {
      out_.telnetNotes.push_back({e.lineNumber, std::move(flags.telnetProblem)});
    }
    out_.telnet.push_back(std::move(flags.telnet));
  }

 private:
  // A list's records come zone by zone, in rising order, so the highest
  // zone counted so far is looked at before the map is searched.
  void countZone(int zone) {
    std::map<int, int>& zones = out_.zones;
    if (!zones.empty() && zones.rbegin()->first == zone) {
      ++zones.rbegin()->second;
    } else {
      ++zones[zone];
    }
  }

  // `text` makes the note's text, and is called only when notes are made.
  template <typename Text>
  void note(const NodeEntry& e, const Text& text) {
    if (notes_) out_.notes.push_back({e.lineNumber, std::string(text())});
  }

  std::string_view withoutCountryCode(std::string_view phone) const {
    for (const std::string& code : filters_.countryCodes) {
      if (phone.size() > code.size() + 1 && phone.starts_with(code) && phone[code.size()] == '-') {
        return phone.substr(code.size() + 1);
      }
    }
    return phone;
  }

  // A phone number cut to its field that would fit without its country
  // code ("1-805-555-0187"), counted by that code for the summary's hint.
  void countCountryCode(std::string_view phone) {
    const size_t dash = phone.find('-');
    if (dash == 0 || dash > 3 || dash == std::string_view::npos) return;
    for (char c : phone.substr(0, dash)) {
      if (c < '0' || c > '9') return;
    }
    if (phone.size() - dash - 1 > static_cast<size_t>(layout_.fieldWidths[3])) return;
    ++out_.cutPhonesByCountry[std::string(phone.substr(0, dash))];
  }

  // Appends `value` to `record` as field `field`: cut to the field's width
  // or filled out with spaces. Node-list text reaches callers' terminals as
  // it stands, so control characters are made harmless here; bytes above
  // 127 are the code page's letters and stay.
  void text(std::string& record, const NodeEntry& e, int field, std::string_view value) {
    const size_t width = static_cast<size_t>(layout_.fieldWidths[field]);
    const size_t kept = std::min(value.size(), width);
    const size_t at = record.size();
    record.append(width, ' ');
    char* to = record.data() + at;
    std::copy_n(value.data(), kept, to);
    if (hasControlCharacters(value)) {
      std::replace_if(to, to + kept, isControlCharacter, '?');
      ++out_.controlByField[field];
      note(e,
           [&] { return std::string(fieldName(field)) + " has control characters, shown as '?'"; });
    }
    if (value.size() > width) {
      ++out_.cutByField[field];
      note(e, [&] {
        const std::string shown = harmless(value);
        return std::string(fieldName(field)) + " '" + shown + "' cut to '" +
               shown.substr(0, width) + "'";
      });
    }
  }

  // `value` with its control characters shown as '?', as its field has it.
  static std::string harmless(std::string_view value) {
    std::string shown(value);
    std::replace_if(shown.begin(), shown.end(), isControlCharacter, '?');
    return shown;
  }

  // A baud too long for its field keeps its first digits; one too long to
  // read whole has its leading ones, so it keeps them too. A rate the field
  // cannot hold as the list states it (115200 would show as 11500, 1234 as
  // 1200) is kept whole in the extension entry where the layout has one;
  // else it is cut, and its note says what the record screen shows.
  void baud(std::string& record, const NodeEntry& e) {
    const size_t width = static_cast<size_t>(layout_.fieldWidths[4]);
    const size_t at = record.size();
    appendBaudField(record, e.baud, layout_.fieldWidths[4]);
    const bool longer = record.size() - at > width;
    if (longer) record.resize(at + width);
    keptBaud_ = -1;
    if (!longer && e.baudDigits == 0 && e.baud % 100 == 0) return;
    if (!layout_.extensionFileName.empty() && e.baudDigits == 0 && e.baud < kLargestExtensionBaud) {
      keptBaud_ = e.baud;
      return;
    }
    ++out_.cutByField[4];
    note(e, [&] {
      const std::string kept = record.substr(at, width);
      const size_t digit = kept.find_first_not_of(' ');
      const std::string shown = digit == std::string::npos ? "000" : kept.substr(digit) + "00";
      return "baud " + numberText(e.baud, e.baudDigits) + " cut to '" + kept +
             "', which the record screen shows as " + shown;
    });
  }

  // Appends the entry's extension: the list's status of the board, and
  // the baud rate its record's field could not hold, if any.
  void extension(const NodeEntry& e) {
    std::string& out = out_.extension;
    const std::string_view status = e.status == BoardStatus::kDown   ? kStatusDown
                                    : e.status == BoardStatus::kHold ? kStatusHold
                                                                     : std::string_view();
    out.append(status);
    out.append(static_cast<size_t>(kExtensionStatus.width) - status.size(), ' ');
    if (keptBaud_ >= 0) {
      appendNumberField(out, keptBaud_, kExtensionBaud.width, ' ');
    } else {
      out.append(static_cast<size_t>(kExtensionBaud.width), ' ');
    }
  }

  // Appends `n` as field `field`, its digits filled with zeros to the
  // field's width ("009" in a classic record, "05020" in a wide one).
  // REQUIRES: 0 <= n <= the layout's largest number.
  void number(std::string& record, int field, int n) const {
    appendNumberField(record, n, layout_.fieldWidths[field]);
  }

  // Rates of more digits than the extension's baud field holds are cut.
  static constexpr long kLargestExtensionBaud = 100'000'000L;
  static_assert(kExtensionBaud.width == 8);

  const EntryFilters& filters_;
  FitResult& out_;
  bool notes_;
  const Layout& layout_;
  long keptBaud_ = -1;  // the entry's rate the extension keeps; -1 for none
};

}  // namespace

const TelnetAddress& TelnetAddresses::operator[](size_t r) const {
  static const TelnetAddress kNone;
  const auto at = std::lower_bound(held_.begin(), held_.end(), r,
                                   [](const auto& held, size_t n) { return held.first < n; });
  return at != held_.end() && at->first == r ? at->second : kNone;
}

bool EntryFilters::keeps(const NodeEntry& entry) const {
  return wanted(zones, entry.zone) && wanted(regions, entry.region) && wanted(nets, entry.net);
}

std::string_view fieldName(int field) {
  return field >= 1 && field <= kMaxFieldCount ? kFieldNames[field] : "";
}

void appendBaudField(std::string& out, long baud, int width) {
  appendNumberField(out, baud / 100, width, ' ');
}

std::string baudField(long baud, int width) {
  std::string field;
  appendBaudField(field, baud, width);
  return field;
}

void fitEntry(const NodeEntry& entry, const EntryFilters& filters, FitResult& out, FitNotes notes,
              const Layout& layout) {
  Fitter(filters, out, notes, layout).fit(entry);
}

}  // namespace hrmd::quillbrn
