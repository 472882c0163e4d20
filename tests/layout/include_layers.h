// The layers of the source tree: each folder of src/ and of tools/quillbrn/
// includes only itself and the folders it stands on; the builder's stand on
// text/ and the database's file format alone of src/. Read from every #include line, quoted or in
// angle brackets, so a header that reaches upwards fails the tests with its file and line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace hrmd::testing {

// One folder and what it may include besides itself: whole folders
// ("host"), or single headers of a folder ("nodedb/sort_key.h").
struct Layer {
  std::string folder;  // "door", or "quillbrn/intake" for tools/quillbrn/intake
  std::vector<std::string> standsOn;
};

// Bottom-up, as the layout of the source tree describes them. Only session/
// wires a call together from terminal/ and launch/.
inline const std::vector<Layer> kLayers = {
    {"text", {}},
    {"idle", {}},
    {"host", {"text"}},
    {"errors", {"text", "host"}},
    // The file reads fail with the errno mapping of the failure numbers.
    {"nodedb", {"host", "text", "errors/error_numbers.h"}},
    {"door", {"text", "idle", "host", "errors", "nodedb"}},
    {"screens", {"text", "idle", "host", "errors", "nodedb", "door"}},
    {"search", {"text", "idle", "host", "errors", "nodedb", "door", "screens"}},
    {"browser", {"text", "idle", "host", "errors", "nodedb", "door", "screens", "search"}},
    // The telnet gateway: what the browser's T calls, over the connection
    // layer, with the caller's side handed to it (gateway/caller_side.h).
    {"gateway",
     {"text", "idle", "host", "errors", "nodedb", "door", "screens", "search", "browser", "net"}},
    {"session",
     {"text", "idle", "host", "errors", "nodedb", "door", "screens", "search", "browser", "gateway",
      "terminal", "launch", "net"}},
    {"terminal", {"idle", "host", "text"}},
    // The gateway's ranges on the command line are read by the connection
    // layer's own rule.
    {"launch", {"host", "text", "net"}},
    // The connection layer of the probe and the gateway: resolving, the
    // address rules, connecting within a deadline.
    {"net", {"text"}},
    // The builder, a list's way through it: read in, read as entries and
    // fitted, written as a database, by one of the runs.
    {"quillbrn/report", {"text"}},
    {"quillbrn/disk", {"text", "quillbrn/report"}},
    {"quillbrn/intake", {"text", "quillbrn/report", "quillbrn/disk"}},
    {"quillbrn/list",
     {"text", "nodedb/sort_key.h", "nodedb/node_record.h", "nodedb/layout.h", "quillbrn/report",
      "quillbrn/disk", "quillbrn/intake"}},
    {"quillbrn/database",
     {"text", "nodedb/sort_key.h", "nodedb/node_record.h", "nodedb/layout.h", "quillbrn/report",
      "quillbrn/disk", "quillbrn/intake", "quillbrn/list"}},
    {"quillbrn/runs",
     {"text", "nodedb/sort_key.h", "nodedb/node_record.h", "nodedb/layout.h",
      "nodedb/probe_record.h", "net", "quillbrn/report", "quillbrn/disk", "quillbrn/intake",
      "quillbrn/list", "quillbrn/database"}},
};

struct LayerViolation {
  std::string file;  // relative to the root given
  int line = 0;
  std::string included;  // as written between the quotes or brackets
  std::string reason;
};

// Whether code in `folder` may include `included` ("host/clock.h"); false
// with `reason` saying why not. `angled` is an include in angle brackets:
// one whose first part names no folder of the tree is a system header.
bool includeAllowed(const std::string& folder, const std::string& included, std::string& reason,
                    bool angled = false);

// Every include of root/src and root/tools that runs against the layers.
std::vector<LayerViolation> layerViolations(const std::filesystem::path& root);

}  // namespace hrmd::testing
