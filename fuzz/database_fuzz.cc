// The door's database reads over arbitrary data, group and position files
// of either layout: every lookup and record read must end in a result or a
// failure number, never a crash or an out-of-bounds read. The input's first
// byte picks the key (its low seven bits) and the layout (its high bit: a
// wide database), so one target and one corpus cover both layouts' readers.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/operation_failed.h"
#include "nodedb/index_lookup.h"
#include "nodedb/key_search.h"
#include "nodedb/layout.h"
#include "nodedb/node_database.h"
#include "nodedb/run_scan.h"

namespace {

void writeFile(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Splits the input at the first three "\x00|" markers into the data file,
// the group file, the position file and the search text.
std::string_view nextPart(std::string_view& rest) {
  size_t at = rest.find(std::string_view("\0|", 2));
  std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 2);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/hrmd-fuzz-db-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hrmd;
  if (size < 1) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const SortKey key = sortKeyFromNumber(1 + (data[0] & 0x7f) % kKeyCount);
  const Layout& layout = (data[0] & 0x80) != 0 ? kWideLayout : kClassicLayout;
  writeFile(std::string(layout.dataFileName), nextPart(rest));
  writeFile(layout.groupFileName(key), nextPart(rest));
  writeFile(layout.positionFileName(key), nextPart(rest));
  // As long as the longest entry the door takes: 22 characters of a
  // classic BBS name, a wide field's width.
  std::string_view searchText =
      rest.substr(0, static_cast<size_t>(std::max(22, layout.entryTemplateWidth(key))));

  static IndexBuffer buffer;
  static WholeIndex whole;
  SystemDatabaseFiles files;
  NodeDatabase db(files);
  try {
    db.openNodeDatabase(layout);
  } catch (const OperationFailed&) {
    return 0;
  }
  buffer.sizeFor(layout, db.recordCount());
  const auto readAll = [&](int position, int recordNumber) {
    (void)position;
    try {
      NodeRecord record = db.readNodeRecord(recordNumber);
      for (int f = 1; f <= kMaxFieldCount; ++f) {
        const int width = f <= layout.fieldCount ? layout.fieldWidths[f] : 0;
        if (record.field[f].size() != static_cast<size_t>(width)) std::abort();
      }
    } catch (const OperationFailed&) {
    }
  };
  try {
    KeyRange range = findKeyRange(files, layout, key, searchText, db.recordCount());
    if (range.found) {
      loadIndexRange(files, layout, key, range, buffer);
      for (int p = range.first; p <= range.last && p - range.first < 20000; ++p) {
        readAll(p, buffer.at(p));
      }
      // The door's own scan over the same run, and its search: what each
      // selects comes from the run, in the run's order, and never more
      // than the capacity; every record the search selects begins with
      // the text, however the files are out of order.
      const std::string text = layout.searchTextFor(key, searchText);
      static std::vector<int> matches;
      const auto fromTheRun = [&] {
        if (matches.size() > static_cast<size_t>(layout.recordCapacity)) std::abort();
        int p = range.first;
        for (int recordNumber : matches) {
          while (p <= range.last && buffer.at(p) != recordNumber) ++p;
          if (p > range.last) std::abort();
          ++p;
        }
      };
      try {
        scanRun(db, key, text, range, buffer, matches);
      } catch (const OperationFailed&) {
      }
      fromTheRun();
      matches.clear();
      KeySearch search(
          db, key, text, buffer,
          data[0] & 0x40 ? KeySearch::Reading::kInOrder : KeySearch::Reading::kCheapest);
      try {
        search.findRange();
        if (search.found()) {
          search.loadRun();
          search.select(matches);
        }
      } catch (const OperationFailed&) {
        matches.clear();
      }
      range = search.range();
      fromTheRun();
      const SortKeyInfo& info = sortKeyInfo(key);
      for (int recordNumber : matches) {
        std::string field = db.readNodeRecord(recordNumber).field[info.fieldSearched];
        if (info.fieldFolded) field = foldUpper(field);
        if (field.compare(0, text.size(), text) != 0) std::abort();
      }
    }
  } catch (const OperationFailed&) {
  }
  try {
    loadWholeIndex(files, layout, key, db.recordCount(), whole);
    if (whole.recordNumbers.size() > static_cast<size_t>(db.recordCount())) std::abort();
    for (size_t i = 0; i < whole.recordNumbers.size(); ++i) {
      readAll(static_cast<int>(i + 1), whole.recordNumbers[i]);
    }
  } catch (const OperationFailed&) {
  }
  return 0;
}
