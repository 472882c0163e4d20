// The links a Markdown document makes to files beside it, for the tests
// that check an installed guide's links resolve.
#pragma once

#include <string>
#include <vector>

namespace hrmd::testing {

// The targets of the Markdown links and images in `text` that name no
// scheme and no anchor alone, without their anchors: "docs/quillbrn.md",
// "examples/wwiv/run".
inline std::vector<std::string> relativeLinks(const std::string& text) {
  std::vector<std::string> links;
  for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
    const size_t end = text.find(')', at + 2);
    if (end == std::string::npos) break;
    std::string target = text.substr(at + 2, end - at - 2);
    target = target.substr(0, target.find('#'));
    if (target.empty() || target.find(':') != std::string::npos) continue;
    links.push_back(target);
  }
  return links;
}

}  // namespace hrmd::testing
