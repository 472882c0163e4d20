// Turns the data file's records into the fifteen files of a database: the
// data file and, for each key, its position file and group file, sorted and
// grouped the way the door's search compares the key's field.
#pragma once

#include <string>
#include <vector>

#include "nodedb/sort_key.h"

namespace hrmd::quillbrn {

struct DatabaseFile {
  std::string name;      // "HRMD.DAT", "CITY.NDX", "HMCITY.ALF" ...
  std::string contents;  // the bytes to write
};

// The key's field of a 95-byte record as the door's search compares it:
// folded to upper case for the keys whose field folds (sortKeyInfo).
std::string comparedField(SortKey key, const std::string& record);

// Record numbers (1-based) in the key's order: by compared field, byte by
// byte as unsigned numbers, ties in record order.
std::vector<int> sortedRecordNumbers(SortKey key, const std::vector<std::string>& records);

// REQUIRES: records.size() <= kRecordCapacity, each record kRecordLength bytes.
// HRMD.DAT first, then the position and group file of each key.
std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records);

}  // namespace hrmd::quillbrn
