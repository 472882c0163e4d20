// SQLite in process, the reference of a search at scale: the records of a
// data file as one table in memory, an index on each key's order, and a
// search the ordered row ids of every record whose key field begins with a
// text. Its figures are the figures an indexed database gives the same
// question in the same process, warm.
#pragma once

#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd::bench {

class SqliteReference {
 public:
  // The records of `dataFile`, a data file of `layout`: row id n is record
  // n, each key's field as the door compares it (folded where the key
  // folds it), and the layout's tie-breaking fields.
  SqliteReference(const std::string& dataFile, const Layout& layout);
  ~SqliteReference();
  SqliteReference(const SqliteReference&) = delete;
  SqliteReference& operator=(const SqliteReference&) = delete;

  // The row ids of the records whose `key` field begins with `text` (the
  // text as compared), in the key's order: its field, then its tie-breaking
  // fields, then the row id. `out` is emptied first.
  void search(SortKey key, std::string_view text, std::vector<int>& out);

 private:
  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kKeyCount + 1> queries_{};
};

}  // namespace hrmd::bench
