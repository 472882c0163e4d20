// Fits node entries to the data file's fixed fields: the sysop's filters,
// the numbers that do not fit, the values cut to their field, and the
// counts the builder's summary reports.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "quillbrn/list/compact_records.h"
#include "quillbrn/list/node_entry.h"
#include "quillbrn/list/node_flags.h"

namespace hrmd::quillbrn {

// Which entries to keep. An empty set keeps every value; several values of
// one filter keep any of them; different filters must all hold.
struct EntryFilters {
  std::set<int> zones;
  std::set<int> regions;
  std::set<int> nets;
  // Telephone country codes to drop with their hyphen ("1" turns
  // "1-999-555-0187" into "999-555-0187").
  std::vector<std::string> countryCodes;
  // --callers-only: boards flagged MO, which take no human callers, are
  // left out (and counted apart from the other filters).
  bool callersOnly = false;
  bool any() const { return !zones.empty() || !regions.empty() || !nets.empty() || callersOnly; }
  // Whether the entry's zone, region and net pass the filters.
  bool keeps(const NodeEntry& entry) const;
};

// "net", "BBS name", "last name": field n's name in the summary and notes.
std::string_view fieldName(int field);

// One line of the -v listing: what happened to the entry on a line.
struct FitNote {
  int lineNumber = 0;
  std::string text;  // "net 1234 is above 999, entry skipped"
};

// Where the fitter puts the records: each in its own string, or held
// compactly (list/compact_records.h), as a build keeps them: a wide list's
// records in about 90 bytes each, not the data file's 212.
enum class RecordsKept { kApart, kCompact };

// The telnet address of each record, in record order: held only for the
// records that have one, since most boards of a list have none and a wide
// list has up to 999,999 boards.
class TelnetAddresses {
 public:
  // The next record's address (no host for none).
  void push_back(TelnetAddress address) {
    if (!address.host.empty()) held_.push_back({count_, std::move(address)});
    ++count_;
  }
  // How many records.
  size_t size() const { return count_; }
  // Record r's address (from 0), no host for none. REQUIRES: r < size().
  const TelnetAddress& operator[](size_t r) const;

 private:
  size_t count_ = 0;
  std::vector<std::pair<size_t, TelnetAddress>> held_;  // by record
};

struct FitResult {
  RecordsKept kept = RecordsKept::kApart;
  // Complete records of the layout in input order (RecordsKept::kApart).
  std::vector<std::string> records;
  // The same, compactly (RecordsKept::kCompact), of the layout fitted to:
  // made by the first record fitted, when the caller has not made it.
  std::shared_ptr<CompactRecords> compact;
  size_t recordCount = 0;  // the records fitted, kept either way
  // The telnet address of each record, in the same order; no host for none.
  TelnetAddresses telnet;
  // The extension file's entries of the records, back to back in the same
  // order, for a layout with one (nodedb/layout.h: the status the list
  // gives a board, a baud rate its record's field cannot hold); empty for
  // one without.
  std::string extension;
  int withTelnet = 0;  // records with a telnet address
  int outsideFilters = 0;
  int mailOnly = 0;  // left out by --callers-only
  int netTooBig = 0;
  int nodeTooBig = 0;
  int zoneTooBig = 0;  // a wide record's zone above 32767
  // The zones of the records written, and how many of each.
  std::map<int, int> zones;
  // Values cut to their field, by field number 1 to the layout's count.
  // (A wide record's zone, field 9, is a number, never cut.)
  std::array<int, kMaxFieldCount + 1> cutByField{};
  // Phone numbers cut that --country CC would keep whole, by CC ("1").
  std::map<std::string, int> cutPhonesByCountry;
  // Fields in which control characters were replaced by "?", by field.
  std::array<int, kMaxFieldCount + 1> controlByField{};
  std::vector<FitNote> notes;
  // Telnet flags that gave no address, and why: for -v when the telnet file
  // is written.
  std::vector<FitNote> telnetNotes;
};

// Whether the notes are made (for -v), or only the counts: a build that
// prints no notes never makes their texts, one for every value cut.
enum class FitNotes { kMade, kCountsOnly };

// Fits the entry, when the filters keep it, into a record added to `out`,
// its fields filled out ("009", " 96", "Dallas   ..."), with its telnet
// address and, for a layout with an extension file, its entry there, and
// counts and notes what was skipped or cut: entries are fitted as they are
// read, in input order. A baud rate the record's field cannot hold (one of
// more digits of hundreds, or not in whole hundreds) keeps its first digits
// there, and is kept whole in the extension entry, or else counted among
// the fields cut. The counts are the same with
// FitNotes::kCountsOnly; notes and telnetNotes are then left empty.
// `layout` gives the fields' widths and the largest numbers: a classic
// record holds net and node 0 to 999 in three digits, a wide one zone, net
// and node 0 to 32767, each filled with zeros to its five digits ("05020").
void fitEntry(const NodeEntry& entry, const EntryFilters& filters, FitResult& out, FitNotes notes,
              const Layout& layout);

// Appends the baud rate in hundreds, right-aligned in `width` characters
// (the baud field's: 9600 gives " 96", 300 gives "  3"); a rate of more
// digits is appended whole, for the fitter to cut.
void appendBaudField(std::string& out, long baud, int width);
// The same field as a text of its own.
std::string baudField(long baud, int width);

}  // namespace hrmd::quillbrn
