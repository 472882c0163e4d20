// Turns a build's records into the fifteen files of a database: the data
// file and, for each key, its position file and group file, sorted and
// grouped the way the door's search compares the key's field. The large
// files are made in pieces as they are written, so a build holds its
// records (compactly) and one key's sort, never the files whole.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "quillbrn/list/compact_records.h"

namespace hrmd::quillbrn {

// Hands a file's bytes over piece after piece, each to `append` in turn.
using FilePieces = std::function<void(const std::function<void(std::string_view)>& append)>;

struct DatabaseFile {
  std::string name;      // "HRMD.DAT", "CITY.NDX", "HMCITY.ALF" ...
  std::string contents;  // the bytes to write, unless `pieces` makes them
  // When set, makes the bytes instead, as they are written; each call
  // makes them anew.
  FilePieces pieces = nullptr;

  // The bytes, whole: `contents`, or the pieces joined.
  std::string bytes() const;
};

// The files of a database of `records` (at most its layout's record
// capacity), each made in pieces as it is written: the data file first,
// then the position and group file of each key, each key's record numbers
// in the order of its field as the door's search compares it (folded to
// upper case for the keys whose field folds), byte by byte as unsigned
// numbers, ties in record order. A key is sorted when its files are made.
//
// The files and their layouts are the records' layout's: a wide
// database's Net key is ordered by net, then zone, then node, its Node key
// by node, zone, net (the layout's thenBy), so a net's boards of every
// zone stand together.
std::vector<DatabaseFile> databaseFiles(std::shared_ptr<const CompactRecords> records);

// The same files with their bytes made at once (`contents`), from whole
// records of `layout`, or from the data file's bytes, the records back to
// back. REQUIRES: records.size() <= layout.recordCapacity, each record
// layout.recordLength bytes.
std::vector<DatabaseFile> buildDatabaseFiles(const std::vector<std::string>& records,
                                             const Layout& layout);
std::vector<DatabaseFile> buildDatabaseFiles(std::string data, const Layout& layout);

}  // namespace hrmd::quillbrn
