// The one selection of the door: the record numbers to browse, in display
// order, their count and the browser's current position.
#pragma once

#include <vector>

#include "nodedb/sort_key.h"

namespace hrmd {

class SelectionList {
 public:
  // Allocated once, for the largest database.
  SelectionList() : recordNumbers_(kRecordCapacity + 1, 0) {}

  // Starts an empty selection (M = 0).
  void clear() { count_ = 0; }
  // Appends one record number at position M + 1; false (and nothing
  // changes) when the list is full.
  bool append(int recordNumber) {
    if (count_ >= kRecordCapacity) return false;
    recordNumbers_[++count_] = recordNumber;
    return true;
  }
  // M, the number of positions in use.
  int count() const { return count_; }
  // REQUIRES: 1 <= position <= count().
  int at(int position) const { return recordNumbers_[position]; }

  // The browser's current position P, 1 to M.
  int position = 1;

 private:
  std::vector<int> recordNumbers_;
  int count_ = 0;
};

}  // namespace hrmd
