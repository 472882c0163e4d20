// The layers of the source tree: each folder of src/ includes only itself
// and the folders below it, and the builder only itself and the database's
// file layout. Read from every `#include "…"` line, so a header that
// reaches upwards fails the tests with its file and line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hrmd::testing {

// Bottom-up: a folder may include the folders before it.
inline const std::vector<std::string> kSourceLayers = {"host",    "errors", "door",    "nodedb",
                                                       "screens", "search", "browser", "session"};

struct LayerViolation {
  std::string file;  // relative to the root given
  int line = 0;
  std::string included;  // as written between the quotes
  std::string reason;
};

// Whether code in `folder` ("door", or "quillbrn" for tools/quillbrn) may
// include `included` ("host/clock.h"); false with `reason` saying why not.
bool includeAllowed(const std::string& folder, const std::string& included, std::string& reason);

// Every include of root/src and root/tools that runs against the layers.
std::vector<LayerViolation> layerViolations(const std::filesystem::path& root);

}  // namespace hrmd::testing
