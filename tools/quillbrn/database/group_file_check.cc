#include "quillbrn/database/group_file_check.h"

#include <optional>
#include <string>
#include <string_view>

#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"
#include "text/decimal_number.h"

namespace hrmd::quillbrn {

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
    // Digits alone after the key part, a record of the data file.
    const std::optional<int> position = readDecimal(rest.substr(keyPart, end - keyPart), records);
    if (!position || *position <= previous || (previous == 0 && *position != 1)) {
      return false;
    }
    previous = *position;
    rest.remove_prefix(end + 2);
  }
  return true;
}

}  // namespace hrmd::quillbrn
