// The order of a database's records by each key, as the door's search and
// early stop compare them: the key's text (its field, folded to upper case
// for the keys whose field folds, then the layout's tie-breaking fields)
// byte by byte as unsigned numbers, ties in record order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "nodedb/layout.h"
#include "nodedb/sort_key.h"
#include "quillbrn/list/compact_records.h"

namespace hrmd::quillbrn {

class KeyOrder {
 public:
  // `records` must outlive this.
  explicit KeyOrder(const CompactRecords& records);

  // Record numbers (1-based) of every record in `key`'s order, into
  // `order`. The working memory is kept for the next key's call.
  void sort(SortKey key, std::vector<int>& order);
  // The first eight bytes of record n's key text for the key last sorted
  // (as the key compares them: folded where it folds), as a number, the
  // first byte highest, zeros past the text's end.
  uint64_t lead(int n) const { return chunk(n, 0); }

 private:
  // Eight bytes of a record's key text as one number, the first byte
  // highest; zeros past the text's end.
  struct Entry {
    uint64_t chunk;
    int record;
  };
  // A run of a field's bytes within one chunk: the field and where the run
  // begins in it, the bits the bytes take in the chunk as they lie in
  // memory, and the mask of their bytes.
  struct Piece {
    int field;
    size_t at;
    unsigned shift;
    uint64_t mask;
  };

  void setKey(SortKey key);
  void addField(int field, size_t& at);
  uint64_t chunk(int n, size_t k) const;
  void fill(Entry* first, Entry* last, size_t k) const;
  size_t agreedUpTo(const Entry* first, const Entry* last, size_t k);
  void sortRange(Entry* first, Entry* last, size_t k);
  void radixSort(Entry* first, Entry* last, uint64_t differ);

  const CompactRecords& records_;
  const Layout& layout_;
  size_t count_;
  bool folded_ = false;
  std::vector<Piece> pieces_;
  // pieces_[chunkStarts_[k], chunkStarts_[k + 1]) make chunk k.
  std::vector<size_t> chunkStarts_;
  std::vector<Entry> entries_;
  std::vector<Entry> scratch_;
  // A run's first entry's chunks, as agreedUpTo reads them.
  std::vector<uint64_t> leader_;
  // The radix sort's count of each digit value.
  std::array<uint32_t, 2048> counts_;
};

}  // namespace hrmd::quillbrn
