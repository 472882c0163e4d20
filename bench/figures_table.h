// The table a figures program prints: each figure, what it measured, its
// reference in the same run, and its target with the verdict.
#pragma once

#include <string>
#include <vector>

namespace hrmd::bench {

struct Row {
  std::string figure;
  std::string measured;
  std::string reference;
  std::string target;
  std::string verdict;  // "met", "MISSED", "within noise" or ""
};

// `format` filled in with the values, as printf would print it: a figure's
// text.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...);

class FiguresTable {
 public:
  void add(Row row) { rows_.push_back(std::move(row)); }
  // The title, then the rows in columns, on standard output.
  void print(const std::string& title) const;

 private:
  std::vector<Row> rows_;
};

}  // namespace hrmd::bench
