#include "quillbrn/list/compact_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace hrmd::quillbrn {
namespace {

// Records of both layouts whose fields are full, empty, all spaces, end in
// spaces or hold spaces, zero bytes and bytes above 127: each comes back
// byte for byte, and every eight bytes of every field as the sort reads
// them, spaces past the text.
void expectRecordsComeBackWhole(const Layout& layout, unsigned seed) {
  std::mt19937 random(seed);
  const std::string bytes = std::string("a Z9-\x80\xff", 7) + '\0';
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  CompactRecords records(layout);
  std::vector<std::string> kept;
  for (int r = 0; r < 400; ++r) {
    std::string record;
    for (int f = 1; f <= layout.fieldCount; ++f) {
      const auto width = static_cast<size_t>(layout.fieldWidths[f]);
      std::string field(width, ' ');
      const size_t length = pick(4) == 0 ? width : pick(width + 1);
      for (size_t i = 0; i < length; ++i) field[i] = bytes[pick(bytes.size())];
      record += field;
    }
    kept.push_back(record);
    if (r % 2 == 0) {
      records.next() = record;
      records.add();
    } else {
      records.add(record);
    }
  }
  ASSERT_EQ(records.size(), kept.size());
  std::string whole;
  records.expandInto(0, kept.size(), whole);
  for (size_t r = 0; r < kept.size(); ++r) {
    std::string one(static_cast<size_t>(layout.recordLength), '\0');
    records.expand(r, one.data());
    ASSERT_EQ(one, kept[r]) << r;
    ASSERT_EQ(whole.substr(r * one.size(), one.size()), kept[r]) << r;
    for (int f = 1; f <= layout.fieldCount; ++f) {
      const auto width = static_cast<size_t>(layout.fieldWidths[f]);
      const std::string field =
          kept[r].substr(static_cast<size_t>(layout.fieldOffsets[f]), width) + std::string(8, ' ');
      for (size_t at = 0; at < width; ++at) {
        uint64_t expected;
        std::memcpy(&expected, field.data() + at, sizeof expected);
        ASSERT_EQ(records.eight(r, f, at), expected) << r << " field " << f << " at " << at;
      }
    }
  }
}

TEST(CompactRecordsTest, ClassicRecordsComeBackWhole) {
  expectRecordsComeBackWhole(kClassicLayout, 1);
}

TEST(CompactRecordsTest, WideRecordsComeBackWhole) {
  expectRecordsComeBackWhole(kWideLayout, 2);
}

// A wide list's record is held in what its texts take, not its 212 bytes.
TEST(CompactRecordsTest, AFewTextsTakeLittleRoom) {
  std::string record(static_cast<size_t>(kWideLayout.recordLength), ' ');
  record.replace(0, 5, "00124");
  record.replace(static_cast<size_t>(kWideLayout.fieldOffsets[5]), 6, "Dallas");
  CompactRecords records(kWideLayout);
  records.add(record);
  std::string back(record.size(), '\0');
  records.expand(0, back.data());
  EXPECT_EQ(back, record);
  EXPECT_EQ(records.eight(0, 5, 0), 0x202073616c6c6144u);  // "Dallas  ", first byte lowest
  EXPECT_EQ(records.eight(0, 5, 6), 0x2020202020202020u);
}

}  // namespace
}  // namespace hrmd::quillbrn
