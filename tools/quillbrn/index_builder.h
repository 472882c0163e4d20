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

// Whether the door's search folds this key's field to upper case before it
// compares it (every key but NODE).
bool keyFoldsField(SortKey key);

// The key's field of a 95-byte record as the search compares it: folded to
// upper case (a to z only) for the keys that fold.
std::string comparedField(SortKey key, const std::string& record);

// Record numbers (1-based) in the key's order: by compared field, byte by
// byte as unsigned numbers, ties in record order.
std::vector<int> sortedRecordNumbers(SortKey key, const std::vector<std::string>& records);

// REQUIRES: records.size() <= kRecordCapacity, each record kRecordLength bytes.
// HRMD.DAT first, then the position and group file of each key.
std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records);

}  // namespace hrmd::quillbrn
