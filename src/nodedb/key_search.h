// The door's search of one key for one text, in the steps it takes: the
// group lookup, the run's positions, and the selection of the records whose
// key field begins with the text. The door runs each step under its own
// failure location; the tests and the benchmarks run the same steps.
//
// The selection finds where the matches begin and end inside the run by a
// binary search over the key's order, which the builder wrote the position
// file in, reading about log2(run) records, then reads the matching records
// only, in as few reads as neighbouring records allow. What it selects is
// what the scan of the whole run (nodedb/run_scan.h) selects for a run in
// the key's order. Where the records it reads show the run is not in that
// order (a database written by another tool, a damaged position file), or
// one of them cannot be read, it selects nothing of its own: the scan of
// the whole run is made instead, with all its selections and failures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "nodedb/sort_key.h"

namespace hrmd {

class KeySearch {
 public:
  // How the selection reads the run: the cheaper way (the binary search,
  // or the scan of the whole run where it costs no more: a run of few
  // blocks of the data file, or one that is its matches alone), or always
  // the binary search first, for the tests of it on small databases.
  enum class Reading { kCheapest, kInOrder };

  // A search of `database` by `key` for `text`, the text as compared
  // (Layout::searchTextFor). `buffer` holds the run's positions from
  // loadRun on; it is sized here for the database. All three must outlive
  // the search.
  KeySearch(NodeDatabase& database, SortKey key, std::string_view text, IndexBuffer& buffer,
            Reading reading = Reading::kCheapest);

  // The group lookup (findKeyRange). Throws OperationFailed.
  void findRange();
  // Whether the lookup found a group for the text.
  bool found() const { return range_.found; }
  const KeyRange& range() const { return range_; }
  // The run's positions into the buffer (loadIndexRange). REQUIRES:
  // found(). Throws OperationFailed.
  void loadRun();
  // Puts the record numbers of the run whose key field begins with the text
  // into `matches`, in the run's order (emptied first; its storage kept).
  // REQUIRES: loadRun() done. Throws OperationFailed as the scan of the
  // whole run does (scanRun), since a failure is the scan's own.
  void select(std::vector<int>& matches);

  // All three steps: the record numbers a search for the text selects.
  void run(std::vector<int>& matches);

  // Whether the last select() made the scan of the whole run because the
  // binary search met a run out of the key's order, or a record it could
  // not read.
  bool metDisorder() const { return metDisorder_; }

 private:
  bool selectInOrder(std::vector<int>& matches);

  NodeDatabase& database_;
  SortKey key_;
  std::string text_;
  IndexBuffer& buffer_;
  Reading reading_;
  KeyRange range_;
  bool metDisorder_ = false;
};

}  // namespace hrmd
