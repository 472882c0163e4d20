// A small classic node database written by a test into the current
// directory: the data file and the group and position files of all seven
// keys, laid out as the builder lays them out (each key's records in the
// order of its field, folded for the keys whose field the search folds;
// groups by first character, or by whole value for NET and NODE).
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/waiting.h"
#include "nodedb/layout.h"
#include "nodedb/sort_key.h"

namespace hrmd::testing {

struct TestNode {
  std::string net, node, phone, baud, city, bbs, sysop, sysopLast;

  const std::string& field(int n) const {
    const std::string* fields[] = {nullptr, &net, &node,  &phone,    &baud,
                                   &city,   &bbs, &sysop, &sysopLast};
    return *fields[n];
  }
};

// Five boards of a small fictional net, in file order: two in Dallas (one
// filed in capitals), Dalton with a left-aligned baud, Denver and Austin.
inline const std::vector<TestNode> kFiveBoards = {
    {"101", "  1", "999-555-0187", " 96", "Dallas", "Alpha BBS", "Ann Smith", "Smith"},
    {"102", "  2", "999-555-0200", "144", "DALLAS", "Beta BBS", "Bob Jones", "Jones"},
    {"201", " 13", "999-501-1111", "96 ", "Dalton", "Gamma Board", "Cy Smithers", "Smithers"},
    {"110", "  4", "888-555-0001", " 24", "Denver", "Delta", "Di Brown", "Brown"},
    {"120", "  6", "777-000-0000", "168", "Austin", "Epsilon", "Ed Adams", "Adams"},
};

// A field cut or space-filled to the width of classic field `n`.
inline std::string fitted(const std::string& text, int n) {
  const auto width = static_cast<size_t>(kClassicLayout.fieldWidths[n]);
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The 95 bytes of one record.
inline std::string recordBytes(const TestNode& node) {
  std::string bytes;
  for (int f = 1; f <= kClassicLayout.fieldCount; ++f) bytes += fitted(node.field(f), f);
  return bytes;
}

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// A position file entry: the record number right-aligned in four bytes.
inline std::string positionEntry(int recordNumber) {
  char entry[8];
  std::snprintf(entry, sizeof entry, "%4d", recordNumber);
  return entry;
}

// What the key's records are sorted and grouped by.
inline std::string sortValue(const TestNode& node, SortKey key) {
  const std::string value =
      fitted(node.field(sortKeyInfo(key).fieldSearched), sortKeyInfo(key).fieldSearched);
  return key == SortKey::kNode ? value : foldUpper(value);
}

// The record numbers of `nodes` in `key`'s position file order.
inline std::vector<int> keyOrder(const std::vector<TestNode>& nodes, SortKey key) {
  std::vector<int> order(nodes.size());
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return sortValue(nodes[a - 1], key) < sortValue(nodes[b - 1], key);
  });
  return order;
}

inline void writeKeyFiles(const std::vector<TestNode>& nodes, SortKey key) {
  const std::vector<int> order = keyOrder(nodes, key);
  const int keyPart = sortKeyInfo(key).keyPartLength;
  const int field = sortKeyInfo(key).fieldSearched;
  std::string positions;
  std::string groups;
  std::string lastPart;
  for (size_t p = 0; p < order.size(); ++p) {
    positions += positionEntry(order[p]);
    const TestNode& node = nodes[order[p] - 1];
    // NET's groups hold the whole value as stored; the others as sorted.
    const std::string part =
        (key == SortKey::kNet ? fitted(node.field(field), field) : sortValue(node, key))
            .substr(0, keyPart);
    if (p == 0 || part != lastPart) groups += part + std::to_string(p + 1) + "\r\n";
    lastPart = part;
  }
  writeFile(kClassicLayout.groupFileName(key), groups);
  writeFile(kClassicLayout.positionFileName(key), positions);
}

// Writes HRMD.DAT, HM<KEY>.ALF and <KEY>.NDX for every key.
inline void writeTestDatabase(const std::vector<TestNode>& nodes) {
  std::string data;
  for (const TestNode& node : nodes) data += recordBytes(node);
  writeFile("HRMD.DAT", data);
  for (int k = 1; k <= kKeyCount; ++k) writeKeyFiles(nodes, sortKeyFromNumber(k));
}

}  // namespace hrmd::testing
