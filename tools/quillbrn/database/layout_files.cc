#include "quillbrn/database/layout_files.h"

#include <system_error>

#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

std::vector<std::string> layoutFileNames(const Layout& layout) {
  std::vector<std::string> names = {std::string(layout.dataFileName)};
  for (int k = 1; k <= kKeyCount; ++k) {
    names.push_back(layout.positionFileName(sortKeyFromNumber(k)));
    names.push_back(layout.groupFileName(sortKeyFromNumber(k)));
  }
  names.emplace_back(layout.telnetFileName);
  return names;
}

const Layout& otherLayout(const Layout& layout) {
  return layout.wide() ? kClassicLayout : kWideLayout;
}

std::vector<std::string> removeLayoutFiles(const std::filesystem::path& directory,
                                           const Layout& layout) {
  std::vector<std::string> removed;
  for (const std::string& name : layoutFileNames(layout)) {
    const std::filesystem::path path = directory / name;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
    if (!std::filesystem::remove(path, ec) && ec) {
      throw BuildError("cannot remove the " + std::string(layout.name) + " database's " +
                       path.string() + ": " + ec.message());
    }
    removed.push_back(name);
  }
  return removed;
}

}  // namespace hrmd::quillbrn
