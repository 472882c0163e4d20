#include "quillbrn/index_builder.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

// The key's field of a record as the door's search compares it.
std::string comparedField(SortKey key, const std::string& record) {
  const SortKeyInfo& info = sortKeyInfo(key);
  const std::string_view value = std::string_view(record).substr(kFieldOffsets[info.fieldSearched],
                                                                 kFieldWidths[info.fieldSearched]);
  return info.fieldFolded ? foldUpper(value) : std::string(value);
}

// Record numbers (1-based) in the key's order.
std::vector<int> sortedRecordNumbers(SortKey key, const std::vector<std::string>& records) {
  std::vector<std::string> fields;
  fields.reserve(records.size());
  for (const std::string& r : records) fields.push_back(comparedField(key, r));
  std::vector<int> order(records.size());
  std::iota(order.begin(), order.end(), 1);
  // std::string compares bytes as unsigned char, as the door's early stop does.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return fields[a - 1] < fields[b - 1]; });
  return order;
}

// Each record number right-aligned in its four bytes, as "  12".
std::string positionFile(const std::vector<int>& order) {
  std::string out;
  out.reserve(order.size() * 4);
  char entry[8];
  for (int n : order) {
    std::snprintf(entry, sizeof entry, "%4d", n);
    out.append(entry, 4);
  }
  return out;
}

// One line per group: the key part as the search compares it and the
// group's first position. A group is a run of equal key parts, which the
// sort made contiguous.
std::string groupFile(SortKey key, const std::vector<std::string>& records,
                      const std::vector<int>& order) {
  const size_t keyPartLength = sortKeyInfo(key).keyPartLength;
  std::string out;
  std::string previous;
  for (size_t p = 0; p < order.size(); ++p) {
    std::string part = comparedField(key, records[order[p] - 1]).substr(0, keyPartLength);
    if (p > 0 && part == previous) continue;
    out += part + std::to_string(p + 1) + "\r\n";
    previous = std::move(part);
  }
  return out;
}

}  // namespace

std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records) {
  std::vector<DatabaseFile> files;
  std::string data;
  data.reserve(records.size() * kRecordLength);
  for (const std::string& r : records) data += r;
  files.push_back({kDataFileName, std::move(data)});
  for (int k = 1; k <= kKeyCount; ++k) {
    SortKey key = sortKeyFromNumber(k);
    std::vector<int> order = sortedRecordNumbers(key, records);
    files.push_back({positionFileName(key), positionFile(order)});
    files.push_back({groupFileName(key), groupFile(key, records, order)});
  }
  return files;
}

}  // namespace hrmd::quillbrn
