#include "scaled_list.h"

#include <random>
#include <string_view>
#include <vector>

#include "quillbrn/list_writer.h"

namespace hrmd::bench {

namespace {

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string scaledNodeList(const std::string& list, int times, int mostBoards) {
  std::vector<std::vector<std::string_view>> boards;
  for (std::string_view line : split(list, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '\x1a') continue;
    boards.push_back(split(line, ','));
  }
  std::mt19937 random(30);
  std::string body;
  int count = 0;
  for (int copy = 0; copy < times && count < mostBoards; ++copy) {
    for (const std::vector<std::string_view>& fields : boards) {
      if (count == mostBoards) break;
      for (size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) body += ',';
        if (f == 1 && fields[0] == "Zone") {
          body += std::to_string(std::stoi(std::string(fields[1])) + 10 * copy);
        } else if (copy > 0 && (f == 2 || f == 4)) {
          // Another board's name or sysop, of the same field.
          const std::vector<std::string_view>& other = boards[random() % boards.size()];
          body += other.size() > f ? other[f] : fields[f];
        } else {
          body += fields[f];
        }
      }
      body += "\r\n";
      ++count;
    }
  }
  return testing::checkedNodeList(
      ";A Scaled FidoNet Nodelist for Friday, December 27, 1996 -- Day number 362", body);
}

}  // namespace hrmd::bench
