#include "quillbrn/list/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace hrmd::quillbrn {
namespace {

// Every start and every place of the byte in texts around the eight-byte
// steps, beside the bytes a test of eight at a time could mistake for it:
// the byte with its high bit set, its neighbours, zero and 0xFF.
TEST(FindByteTest, FindsTheFirstByteFromEveryStartAsFindDoes) {
  for (const char byte : {',', ':', '\x7f', '\x80', '\0'}) {
    const std::string lookalikes = {static_cast<char>(byte ^ 0x80),
                                    static_cast<char>(byte + 1),
                                    static_cast<char>(byte - 1),
                                    '\0',
                                    '\xff',
                                    'a'};
    for (size_t size = 0; size <= 25; ++size) {
      std::string text(size, ' ');
      for (size_t i = 0; i < size; ++i) text[i] = lookalikes[(i * 7 + size) % lookalikes.size()];
      for (size_t place = 0; place <= size; ++place) {
        std::string withByte = text;
        if (place < size) withByte[place] = byte;
        for (size_t from = 0; from <= size; ++from) {
          const size_t want = std::string_view(withByte).find(byte, from);
          EXPECT_EQ(findByte(withByte, from, byte), want == std::string::npos ? size : want)
              << "byte " << int(byte) << " size " << size << " at " << place << " from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
