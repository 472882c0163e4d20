/*
 * Packs fixed-width records into one string and rebuilds them on request. Adding a record writes
 * one length byte per field, then the texts without their trailing spaces, and notes where it
 * starts; expanding walks those lengths to put each text back at its layout offset. Between calls
 * bytes_ ends in kSlack spaces, which the next record overwrites and renews.
 */
#include "quillbrn/list/compact_records.h"

#include <cstring>
#include <stdexcept>

namespace hrmd::quillbrn {

namespace {

constexpr size_t kSlack = 8;

}  // namespace

CompactRecords::CompactRecords(const Layout& layout)
    : layout_(&layout), fieldCount_(static_cast<size_t>(layout.fieldCount)), bytes_(kSlack, ' ') {
  static_assert(kWideLayout.fieldWidths[6] < 256, "a field's length fits its byte");
}

void CompactRecords::reserve(size_t records, size_t bytes) {
  starts_.reserve(records);
  bytes_.reserve(bytes + kSlack);
}

void CompactRecords::add(std::string_view record) {
  const Layout& layout = *layout_;
  // The slack of the last record is where this one begins.
  const size_t start = bytes_.size() - kSlack;
  // Starts are kept in 32 bits; checking before bytes_ changes leaves the earlier records intact
  // when this throws.
  if (start > UINT32_MAX - static_cast<size_t>(layout.recordLength)) {
    throw std::length_error("more records than a build holds");
  }
  bytes_.resize(start + fieldCount_);
  for (int f = 1; f <= layout.fieldCount; ++f) {
    std::string_view field = record.substr(static_cast<size_t>(layout.fieldOffsets[f]),
                                           static_cast<size_t>(layout.fieldWidths[f]));
    const size_t end = field.find_last_not_of(' ');
    // "AB  " is held as length 2, an all-space field as length 0 with no text.
    field = field.substr(0, end == std::string_view::npos ? 0 : end + 1);
    bytes_[start + static_cast<size_t>(f) - 1] = static_cast<char>(field.size());
    bytes_.append(field);
  }
  bytes_.append(kSlack, ' ');
  starts_.push_back(static_cast<uint32_t>(start));
}

void CompactRecords::expand(size_t r, char* out) const {
  const Layout& layout = *layout_;
  const char* record = bytes_.data() + starts_[r];
  const char* text = record + fieldCount_;
  for (int f = 1; f <= layout.fieldCount; ++f) {
    // Without unsigned char, a length of 200 would read as negative where char is signed and
    // become a huge size_t.
    const auto length = static_cast<size_t>(static_cast<unsigned char>(record[f - 1]));
    char* field = out + layout.fieldOffsets[f];
    std::memcpy(field, text, length);
    std::memset(field + length, ' ', static_cast<size_t>(layout.fieldWidths[f]) - length);
    text += length;
  }
}

void CompactRecords::expandInto(size_t first, size_t count, std::string& out) const {
  const size_t length = static_cast<size_t>(layout_->recordLength);
  const size_t at = out.size();
  // Sized once up front, so what out already held stays in front and each record has its own slot.
  out.resize(at + count * length);
  for (size_t i = 0; i < count; ++i) expand(first + i, out.data() + at + i * length);
}

}  // namespace hrmd::quillbrn
