// Turns the data file's records into the fifteen files of a database: the
// data file and, for each key, its position file and group file, sorted and
// grouped the way the door's search compares the key's field.
#pragma once

#include <string>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd::quillbrn {

struct DatabaseFile {
  std::string name;      // "HRMD.DAT", "CITY.NDX", "HMCITY.ALF" ...
  std::string contents;  // the bytes to write
};

// REQUIRES: records.size() <= layout.recordCapacity, each record
// layout.recordLength bytes.
// HRMD.DAT first, then the position and group file of each key: each key's
// record numbers in the order of its field as the door's search compares
// it (folded to upper case for the keys whose field folds), byte by byte as
// unsigned numbers, ties in record order.
//
// The files and their layouts are `layout`'s: a wide database's Net key is
// ordered by net, then zone, then node, its Node key by node, zone, net
// (the layout's thenBy), so a net's boards of every zone stand together.
std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records,
                                             const Layout& layout);
// The same from the data file's bytes, the records back to back.
// REQUIRES: data.size() a multiple of layout.recordLength.
std::vector<DatabaseFile> buildDatabaseFiles(std::string data, const Layout& layout);

}  // namespace hrmd::quillbrn
