// The one selection of the door: the record numbers to browse, in display
// order, with the key they are sorted by and where the browse came from.
#pragma once

#include <vector>

#include "door/place.h"
#include "nodedb/sort_key.h"

namespace hrmd {

class SelectionList {
 public:
  // Holds no records until its capacity is set for the database a call
  // reads (SearchState::sizeFor).
  SelectionList() = default;

  // Holds up to `capacity` records from now on (the records of the
  // database a call reads), its storage made for them at once.
  void setCapacity(int capacity) {
    capacity_ = capacity;
    if (recordNumbers_.capacity() < static_cast<size_t>(capacity)) {
      recordNumbers_.reserve(static_cast<size_t>(capacity));
    }
  }

  // Starts an empty selection.
  void clear() { recordNumbers_.clear(); }
  // Appends one record number after the last; false (and nothing changes)
  // when the list is full.
  bool append(int recordNumber) {
    if (count() >= capacity_) return false;
    recordNumbers_.push_back(recordNumber);
    return true;
  }
  // The record numbers themselves, for a scan to fill in place (scanRun
  // keeps to the records of the database, so the storage is never
  // reallocated).
  std::vector<int>& recordNumbers() { return recordNumbers_; }
  // The number of positions in use.
  int count() const { return static_cast<int>(recordNumbers_.size()); }
  // REQUIRES: 1 <= p <= count().
  int at(int p) const { return recordNumbers_[p - 1]; }

 private:
  std::vector<int> recordNumbers_;
  int capacity_ = 0;
};

// What list-all or a search hands the browser.
struct Selection {
  SelectionList records;
  SortKey key = SortKey::kNet;  // the key whose order the records are in
  Place origin;                 // where the browser's A command goes back to
};

}  // namespace hrmd
