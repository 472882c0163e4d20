#include "quillbrn/database/key_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace hrmd::quillbrn {

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr size_t kChunkLength = sizeof(uint64_t);

// Eight bytes folded at once as foldUpper folds each: a to z become A to Z,
// every other byte (those above 127 too) stays. A byte's low seven bits
// plus a constant reach its top bit just when they are at least 'a', and
// again past 'z'; no sum carries into the next byte.
uint64_t foldedEight(uint64_t x) {
  const uint64_t low = x & (0x7f * kEveryByte);
  const uint64_t fromA = low + (0x80 - 'a') * kEveryByte;
  const uint64_t pastZ = low + (0x80 - 'z' - 1) * kEveryByte;
  const uint64_t lower = fromA & ~pastZ & ~x & (0x80 * kEveryByte);
  return x - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// The first `count` bytes (1 to 8) of a loaded word.
uint64_t maskOf(size_t count) {
  return count == kChunkLength ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
}

// Runs this short are put in order by insertion, which costs less than the
// counts of a radix sort.
constexpr uint32_t kShortRun = 24;
// How many entries ahead agreedUpTo asks for a record's bytes, so that
// the loads of records all over the data overlap.
constexpr ptrdiff_t kAhead = 8;
// Runs this long are sorted by digits of kWideDigitBits bits, which cost
// more to count but fewer passes.
constexpr size_t kWideDigitRun = 2048;
constexpr unsigned kWideDigitBits = 11;

}  // namespace

KeyOrder::KeyOrder(const CompactRecords& records)
    : records_(records), layout_(records.layout()), count_(records.size()) {}

void KeyOrder::sort(SortKey key, std::vector<int>& order) {
  order.resize(count_);
  setKey(key);
  if (count_ == 0) return;
  entries_.resize(count_);
  scratch_.resize(count_);
  for (size_t r = 0; r < count_; ++r) {
    const int n = static_cast<int>(r + 1);
    entries_[r] = {chunk(n, 0), n};
  }
  leader_.resize(chunkStarts_.size() - 1);
  sortRange(entries_.data(), entries_.data() + count_, 0);
  for (size_t p = 0; p < count_; ++p) order[p] = entries_[p].record;
}

// The key text's fields cut into chunks of eight bytes: a field that
// crosses a chunk's end gives a piece to each.
void KeyOrder::setKey(SortKey key) {
  const SortKeyInfo& info = sortKeyInfo(key);
  folded_ = info.fieldFolded;
  pieces_.clear();
  chunkStarts_.assign(1, 0);
  size_t at = 0;
  addField(info.fieldSearched, at);
  for (int f : layout_.thenBy[keyNumber(key)]) {
    if (f != 0) addField(f, at);
  }
  if (at % kChunkLength != 0) chunkStarts_.push_back(pieces_.size());
}

void KeyOrder::addField(int field, size_t& at) {
  size_t inField = 0;
  auto left = static_cast<size_t>(layout_.fieldWidths[field]);
  while (left > 0) {
    const size_t inChunk = at % kChunkLength;
    const size_t length = std::min(left, kChunkLength - inChunk);
    pieces_.push_back({field, inField, static_cast<unsigned>(8 * inChunk), maskOf(length)});
    inField += length;
    left -= length;
    at += length;
    if (at % kChunkLength == 0) chunkStarts_.push_back(pieces_.size());
  }
}

uint64_t KeyOrder::chunk(int n, size_t k) const {
  const auto r = static_cast<size_t>(n - 1);
  uint64_t x = 0;
  for (size_t p = chunkStarts_[k]; p < chunkStarts_[k + 1]; ++p) {
    const Piece& piece = pieces_[p];
    x |= (records_.eight(r, piece.field, piece.at) & piece.mask) << piece.shift;
  }
  if (folded_) x = foldedEight(x);
  return __builtin_bswap64(x);
}

void KeyOrder::fill(Entry* first, Entry* last, size_t k) const {
  for (Entry* e = first; e != last; ++e) e->chunk = chunk(e->record, k);
}

// The first chunk from k on where some entry of [first, last) differs
// from the first entry; the chunk count when all agree to the end. Each
// entry is compared chunk after chunk while it agrees, from its record's
// bytes, which its first chunk brought to hand: a run of records that
// share a long text (a city, a sysop's name) is passed over once, not once
// a chunk.
size_t KeyOrder::agreedUpTo(const Entry* first, const Entry* last, size_t k) {
  const size_t chunks = chunkStarts_.size() - 1;
  size_t limit = chunks;
  size_t known = k;  // leader_[k, known) holds the first entry's chunks
  for (const Entry* e = first + 1; e != last && limit > k; ++e) {
    if (last - e > kAhead)
      __builtin_prefetch(records_.at(static_cast<size_t>(e[kAhead].record) - 1));
    size_t j = k;
    for (; j < limit; ++j) {
      if (j == known) leader_[known++] = chunk(first->record, j);
      if (chunk(e->record, j) != leader_[j]) break;
    }
    limit = j;
  }
  return limit;
}

// [first, last) agree on their key texts before chunk k and hold chunk k:
// put in order by it, and each run that still agrees goes on to the first
// chunk where its entries differ. Every step is stable (insertion moves an
// entry only past greater ones; the radix sort deals each pass stably), so
// ties keep the order they came in: record order, which the first chunk's
// entries are in.
void KeyOrder::sortRange(Entry* first, Entry* last, size_t k) {
  const size_t chunks = chunkStarts_.size() - 1;
  const auto count = static_cast<uint32_t>(last - first);
  uint64_t differ = 0;
  bool ordered = true;
  for (const Entry* e = first + 1; e != last; ++e) {
    differ |= e->chunk ^ first->chunk;
    ordered &= (e - 1)->chunk <= e->chunk;
  }
  // A run already in order (a list's records come by zone, net and node)
  // needs no sort.
  if (ordered) {
  } else if (count <= kShortRun) {
    for (Entry* i = first + 1; i < last; ++i) {
      const Entry e = *i;
      Entry* j = i;
      for (; j > first && e.chunk < (j - 1)->chunk; --j) *j = *(j - 1);
      *j = e;
    }
  } else {
    radixSort(first, last, differ);
  }
  if (k + 1 == chunks) return;
  for (Entry* run = first; run != last;) {
    Entry* end = run + 1;
    while (end != last && end->chunk == run->chunk) ++end;
    if (end - run > 1) {
      const size_t next = agreedUpTo(run, end, k + 1);
      if (next < chunks) {
        fill(run, end, next);
        sortRange(run, end, next);
      }
    }
    run = end;
  }
}

// A radix sort from the last digit: one stable pass a digit, through
// entries side by side. Only the bits where some entry differs from the
// first (`differ`) take part: each byte's bits up to its highest that
// differs are packed together in place of the chunk, which keeps the
// entries' order (the bits left out are the same in every entry) and their
// ties, and makes a run of digits, whose bytes differ in four bits, a
// number of few passes. A long run takes wider digits.
void KeyOrder::radixSort(Entry* first, Entry* last, uint64_t differ) {
  const auto count = static_cast<size_t>(last - first);
  std::array<unsigned, kChunkLength> widths;
  unsigned bits = 0;
  unsigned bytes = 0;
  for (size_t b = 0; b < kChunkLength; ++b) {
    widths[b] = static_cast<unsigned>(std::bit_width(differ >> (8 * b) & 0xff));
    bits += widths[b];
    bytes += widths[b] != 0 ? 1 : 0;
  }
  const unsigned digitBits = count >= kWideDigitRun ? kWideDigitBits : 8;
  const unsigned passes = (bits + digitBits - 1) / digitBits;
  if (passes < bytes) {
    for (Entry* e = first; e != last; ++e) {
      uint64_t packed = 0;
      unsigned at = 0;
      for (size_t b = 0; b < kChunkLength; ++b) {
        packed |= (e->chunk >> (8 * b) & ((uint64_t{1} << widths[b]) - 1)) << at;
        at += widths[b];
      }
      e->chunk = packed;
    }
  }
  // Each pass's digit: where it lies in the chunk and its mask.
  std::array<std::pair<unsigned, uint64_t>, kChunkLength> digits;
  size_t digitCount = 0;
  if (passes < bytes) {
    for (unsigned d = 0; d < passes; ++d)
      digits[digitCount++] = {d * digitBits, (1U << digitBits) - 1};
  } else {
    for (unsigned b = 0; b < kChunkLength; ++b) {
      if (widths[b] != 0) digits[digitCount++] = {8 * b, 0xff};
    }
  }
  Entry* from = first;
  Entry* to = scratch_.data() + (first - entries_.data());
  for (size_t d = 0; d < digitCount; ++d) {
    const auto [shift, mask] = digits[d];
    const size_t buckets = mask + 1;
    std::fill_n(counts_.begin(), buckets, 0);
    for (const Entry* e = from; e != from + count; ++e) ++counts_[e->chunk >> shift & mask];
    uint32_t start = 0;
    for (size_t b = 0; b < buckets; ++b) start += std::exchange(counts_[b], start);
    for (const Entry* e = from; e != from + count; ++e)
      to[counts_[e->chunk >> shift & mask]++] = *e;
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + count, first);
}

}  // namespace hrmd::quillbrn
