#include "quillbrn/database/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/case_folding.h"

namespace hrmd::quillbrn {
namespace {

// Record n's key text as the door compares it: the key's field, then the
// layout's tie-breaking fields, all folded where the key folds.
std::string keyText(const std::string& data, const Layout& layout, SortKey key, int n) {
  const auto record = static_cast<size_t>(n - 1) * static_cast<size_t>(layout.recordLength);
  auto fieldOf = [&](int f) {
    return data.substr(record + static_cast<size_t>(layout.fieldOffsets[f]),
                       static_cast<size_t>(layout.fieldWidths[f]));
  };
  std::string text = fieldOf(sortKeyInfo(key).fieldSearched);
  for (int f : layout.thenBy[keyNumber(key)]) {
    if (f != 0) text += fieldOf(f);
  }
  return sortKeyInfo(key).fieldFolded ? foldUpper(text) : text;
}

// Every key's order and leads (over the records held compactly, as a
// build holds them) against a plain stable sort of the key texts,
// compared byte by byte as unsigned numbers (std::string's order).
void expectOrdersOfAPlainSort(const std::string& data, const Layout& layout) {
  const size_t count = data.size() / static_cast<size_t>(layout.recordLength);
  CompactRecords records(layout);
  for (size_t r = 0; r < count; ++r) {
    records.add(std::string_view(data).substr(r * static_cast<size_t>(layout.recordLength),
                                              static_cast<size_t>(layout.recordLength)));
  }
  KeyOrder keyOrder(records);
  std::vector<int> order;
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    SCOPED_TRACE(std::string(layout.name) + " " + std::string(sortKeyInfo(key).keyString));
    std::vector<std::string> texts;
    std::vector<int> expected;
    for (size_t r = 1; r <= count; ++r) {
      texts.push_back(keyText(data, layout, key, static_cast<int>(r)));
      expected.push_back(static_cast<int>(r));
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return texts[a - 1] < texts[b - 1]; });
    keyOrder.sort(key, order);
    ASSERT_EQ(order, expected);
    for (size_t p = 0; p < count; ++p) {
      const std::string& text = texts[order[p] - 1];
      uint64_t lead = 0;
      for (size_t i = 0; i < 8; ++i) {
        lead = lead << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
      }
      ASSERT_EQ(keyOrder.lead(order[p]), lead) << p;
    }
  }
}

// Records drawn from a few stems a field, each kept for a random length
// and the rest filled from a small pool: many records tie on a long
// prefix or on the whole text, and bytes on either side of the letters,
// above 127 and zero all occur. Now and then a byte of any value.
std::string recordsOf(const Layout& layout, size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string pool = "aAzZ `{@[0 9\x80\xe9\xff";
  pool += '\0';
  auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  std::vector<std::vector<std::string>> stems(static_cast<size_t>(layout.fieldCount) + 1);
  for (int f = 1; f <= layout.fieldCount; ++f) {
    for (int s = 0; s < 4; ++s) {
      std::string stem;
      for (int i = 0; i < layout.fieldWidths[f]; ++i) stem += pool[below(pool.size())];
      stems[static_cast<size_t>(f)].push_back(stem);
    }
  }
  std::string data;
  for (size_t r = 0; r < count; ++r) {
    for (int f = 1; f <= layout.fieldCount; ++f) {
      const auto& fieldStems = stems[static_cast<size_t>(f)];
      std::string value = fieldStems[below(fieldStems.size())];
      // Most keep the whole stem or all but its end.
      const size_t width = value.size();
      const size_t choice = below(4);
      size_t kept = choice == 0   ? width
                    : choice == 1 ? width - std::min<size_t>(width, below(3))
                                  : below(width + 1);
      for (size_t i = kept; i < width; ++i) value[i] = pool[below(3)];
      if (below(50) == 0) value[below(width)] = static_cast<char>(below(256));
      data += value;
    }
  }
  return data;
}

TEST(KeyOrderTest, EveryKeyIsInTheOrderOfAPlainSort) {
  const struct {
    const Layout* layout;
    size_t count;
    unsigned seed;
  } cases[] = {
      {&kClassicLayout, 0, 1},  {&kClassicLayout, 1, 2},   {&kClassicLayout, 2, 3},
      {&kClassicLayout, 30, 4}, {&kClassicLayout, 700, 5}, {&kClassicLayout, 5000, 6},
      {&kWideLayout, 1, 7},     {&kWideLayout, 25, 8},     {&kWideLayout, 600, 9},
      {&kWideLayout, 6000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    expectOrdersOfAPlainSort(recordsOf(*c.layout, c.count, c.seed), *c.layout);
  }
}

// Every byte value in every place of each key's first eight bytes: the
// folding of eight bytes at once must fold just a to z.
TEST(KeyOrderTest, EveryByteValueFoldsAsFoldUpper) {
  for (const Layout* layout : {&kClassicLayout, &kWideLayout}) {
    std::string data;
    for (int v = 0; v < 256; ++v) {
      for (int at = 0; at < 8; ++at) {
        std::string record(static_cast<size_t>(layout->recordLength), 'm');
        for (size_t i = 0; i < record.size(); i += static_cast<size_t>(8)) {
          if (i + static_cast<size_t>(at) < record.size())
            record[i + static_cast<size_t>(at)] = static_cast<char>(v);
        }
        data += record;
      }
    }
    expectOrdersOfAPlainSort(data, *layout);
  }
}

}  // namespace
}  // namespace hrmd::quillbrn
