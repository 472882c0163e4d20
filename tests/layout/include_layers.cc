#include "layout/include_layers.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace hrmd::testing {

namespace {

const Layer* layerNamed(const std::string& folder) {
  for (const Layer& layer : kLayers) {
    if (layer.folder == folder) return &layer;
  }
  return nullptr;
}

// The builder's folders are one deeper than the door's.
constexpr char kBuilder[] = "quillbrn/";

// "door/door.h" gives "door", "quillbrn/list/node_flags.h" "quillbrn/list";
// a bare "door.h" is the including folder's own.
std::string folderOf(const std::string& included, const std::string& own) {
  size_t slash = included.find('/');
  if (slash == std::string::npos) return own;
  if (included.compare(0, slash + 1, kBuilder) == 0) {
    const size_t second = included.find('/', slash + 1);
    if (second != std::string::npos) slash = second;
  }
  return included.substr(0, slash);
}

// "itself, host/ and text/"; "itself" alone for a folder that stands on
// nothing.
std::string listed(std::vector<std::string> parts) {
  parts.insert(parts.begin(), "itself");
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
    if (i > 0 && parts[i].find('.') == std::string::npos) text += "/";
  }
  return text;
}

}  // namespace

bool includeAllowed(const std::string& folder, const std::string& included, std::string& reason,
                    bool angled) {
  const std::string target = folderOf(included, folder);
  const Layer* from = layerNamed(folder);
  const bool targetIsOurs = layerNamed(target) != nullptr;
  if (angled && (!targetIsOurs || included.find('/') == std::string::npos)) return true;
  if (target == folder) return true;
  if (!from) {
    reason = folder + "/ is not a folder of the layers";
    return false;
  }
  if (!targetIsOurs) {
    reason = target + "/ is not a folder of src/ or tools/";
    return false;
  }
  for (const std::string& allowed : from->standsOn) {
    if (allowed == target || allowed == included) return true;
  }
  reason = folder + "/ may include only " + listed(from->standsOn);
  return false;
}

std::vector<LayerViolation> layerViolations(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  static const std::regex kInclude(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
  std::vector<LayerViolation> found;
  for (const char* top : {"src", "tools"}) {
    const fs::path base = root / top;
    if (!fs::is_directory(base)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
      const fs::path relative = fs::relative(entry.path(), base);
      const std::string folder = folderOf(relative.string(), "");
      std::ifstream in(entry.path());
      std::string text;
      int lineNumber = 0;
      while (std::getline(in, text)) {
        ++lineNumber;
        std::smatch match;
        if (!std::regex_search(text, match, kInclude)) continue;
        std::string reason;
        if (includeAllowed(folder, match[2], reason, match[1] == "<")) continue;
        found.push_back({(fs::path(top) / relative).string(), lineNumber, match[2], reason});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const LayerViolation& a, const LayerViolation& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

}  // namespace hrmd::testing
