#include "layout/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace hrmd::testing {

namespace {

int layerOf(const std::string& folder) {
  const auto found = std::find(kSourceLayers.begin(), kSourceLayers.end(), folder);
  return found == kSourceLayers.end() ? -1 : static_cast<int>(found - kSourceLayers.begin());
}

// "door/door.h" gives "door"; a bare "door.h" is the including folder's own.
std::string folderOf(const std::string& included, const std::string& own) {
  const size_t slash = included.find('/');
  return slash == std::string::npos ? own : included.substr(0, slash);
}

}  // namespace

bool includeAllowed(const std::string& folder, const std::string& included, std::string& reason) {
  const std::string target = folderOf(included, folder);
  if (target == folder) return true;
  if (folder == "quillbrn") {
    if (target == "nodedb") return true;
    reason = "the builder may include only quillbrn/ and nodedb/";
    return false;
  }
  const int from = layerOf(folder);
  const int to = layerOf(target);
  if (to < 0) {
    reason = target + "/ is not a layer of src/";
    return false;
  }
  if (to > from) {
    reason = folder + "/ is below " + target + "/";
    return false;
  }
  return true;
}

std::vector<LayerViolation> layerViolations(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<LayerViolation> found;
  for (const char* top : {"src", "tools"}) {
    const fs::path base = root / top;
    if (!fs::is_directory(base)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
      const fs::path relative = fs::relative(entry.path(), base);
      const std::string folder = relative.begin()->string();
      std::ifstream in(entry.path());
      std::string text;
      int lineNumber = 0;
      while (std::getline(in, text)) {
        ++lineNumber;
        std::smatch match;
        if (!std::regex_search(text, match, kInclude)) continue;
        std::string reason;
        if (includeAllowed(folder, match[1], reason)) continue;
        found.push_back({(fs::path(top) / relative).string(), lineNumber, match[1], reason});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const LayerViolation& a, const LayerViolation& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

}  // namespace hrmd::testing
