#include "figures_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace hrmd::bench {

std::string printed(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

void FiguresTable::print(const std::string& title) const {
  size_t width[3] = {6, 8, 19};
  for (const Row& r : rows_) {
    width[0] = std::max(width[0], r.figure.size());
    width[1] = std::max(width[1], r.measured.size());
    width[2] = std::max(width[2], r.reference.size());
  }
  auto line = [&](const std::string& a, const std::string& b, const std::string& c,
                  const std::string& d) {
    std::printf("%-*s | %-*s | %-*s | %s\n", static_cast<int>(width[0]), a.c_str(),
                static_cast<int>(width[1]), b.c_str(), static_cast<int>(width[2]), c.c_str(),
                d.c_str());
  };
  std::printf("\n%s\n\n", title.c_str());
  line("figure", "measured", "reference, same run", "target");
  std::printf("%s\n", std::string(width[0] + width[1] + width[2] + 30, '-').c_str());
  for (const Row& r : rows_) {
    line(r.figure, r.measured, r.reference, r.target + (r.verdict.empty() ? "" : " " + r.verdict));
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace hrmd::bench
