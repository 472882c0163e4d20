#include "quillbrn/database/group_file_check.h"

#include <optional>
#include <string>
#include <string_view>

#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace {

// The position a line gives after its key part, when that is decimal
// digits alone of at most `longest`; none otherwise.
std::optional<int> positionOf(std::string_view digits, size_t longest) {
  if (digits.empty() || digits.size() > longest) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool isSoundGroupFile(Disk& disk, const std::filesystem::path& path, SortKey key, int records,
                      const Layout& layout) {
  if (records < 1) return false;
  const size_t keyPart = static_cast<size_t>(layout.keyPartLength(key));
  const size_t longestPosition = std::to_string(records).size();
  // At most one line for each record.
  const size_t largest = static_cast<size_t>(records) * (keyPart + longestPosition + 2);
  std::string bytes;
  try {
    bytes = readFile(disk, path.string(), largest, Links::kFollow);
  } catch (const BuildError&) {
    return false;
  }
  std::string_view rest = bytes;
  if (rest.empty()) return false;
  int previous = 0;
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    if (end == std::string_view::npos || end < keyPart) return false;
    const std::optional<int> position =
        positionOf(rest.substr(keyPart, end - keyPart), longestPosition);
    if (!position || *position > records || *position <= previous ||
        (previous == 0 && *position != 1)) {
      return false;
    }
    previous = *position;
    rest.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace hrmd::quillbrn
