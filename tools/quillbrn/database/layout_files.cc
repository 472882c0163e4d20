#include "quillbrn/database/layout_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

std::vector<std::string> layoutFileNames(const Layout& layout) {
  std::vector<std::string> names = {std::string(layout.dataFileName)};
  for (int k = 1; k <= kKeyCount; ++k) {
    names.push_back(layout.positionFileName(sortKeyFromNumber(k)));
    names.push_back(layout.groupFileName(sortKeyFromNumber(k)));
  }
  names.emplace_back(layout.telnetFileName);
  if (!layout.extensionFileName.empty()) names.emplace_back(layout.extensionFileName);
  return names;
}

const Layout& otherLayout(const Layout& layout) {
  return layout.wide() ? kClassicLayout : kWideLayout;
}

std::vector<std::string> removeLayoutFiles(Directory& directory, const Layout& layout) {
  std::vector<std::string> removed;
  for (const std::string& name : layoutFileNames(layout)) {
    struct stat st {};
    if (directory.statusOf(name, st) != 0) continue;
    if (const int err = directory.remove(name); err != 0 && err != ENOENT) {
      throw BuildError("cannot remove the " + std::string(layout.name) + " database's " +
                       (directory.shownPath() / name).string() + ": " + std::strerror(err));
    }
    removed.push_back(name);
  }
  return removed;
}

}  // namespace hrmd::quillbrn
