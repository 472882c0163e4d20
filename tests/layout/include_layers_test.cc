#include "layout/include_layers.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

std::string described(const std::vector<LayerViolation>& violations) {
  std::string text;
  for (const LayerViolation& v : violations) {
    text += v.file + ":" + std::to_string(v.line) + ": #include \"" + v.included +
            "\": " + v.reason + "\n";
  }
  return text;
}

TEST(IncludeLayers, NoIncludeOfTheTreeRunsAgainstTheLayers) {
  const std::vector<LayerViolation> violations = layerViolations(HRMD_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << described(violations);
}

TEST(IncludeLayers, DecidesEachFolderPairByTheOrder) {
  const struct {
    const char* folder;
    const char* included;
    bool allowed;
  } cases[] = {
      {"session", "browser/record_browser.h", true},
      {"door", "door/place.h", true},
      {"door", "place.h", true},
      {"errors", "host/door_host.h", true},
      {"search", "screens/notices.h", true},
      {"host", "errors/console.h", false},
      {"errors", "door/door.h", false},
      {"door", "nodedb/sort_key.h", false},
      {"screens", "session/way_out.h", false},
      {"browser", "session/call.h", false},
      {"session", "quillbrn/builder.h", false},
      {"quillbrn", "nodedb/sort_key.h", true},
      {"quillbrn", "quillbrn/node_entry.h", true},
      {"quillbrn", "door/door.h", false},
      {"nodedb", "support/fake_clock.h", false},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(includeAllowed(c.folder, c.included, reason), c.allowed)
        << c.folder << " including " << c.included;
    EXPECT_EQ(reason.empty(), c.allowed) << reason;
  }
}

TEST(IncludeLayers, NamesTheFileAndLineOfAPlantedWrongInclude) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "src/nodedb");
  std::filesystem::create_directories(dir.path() / "src/search");
  std::filesystem::create_directories(dir.path() / "tools/quillbrn");
  dir.write("src/nodedb/run_scan.cc",
            "#include \"nodedb/run_scan.h\"\n\n#include <vector>\n"
            "#include \"errors/operation_failed.h\"\n  #  include \"search/selection_list.h\"\n");
  dir.write("src/search/key_menu.cc", "#include \"nodedb/sort_key.h\"\n");
  dir.write("tools/quillbrn/builder.cc",
            "// #include \"x.h\" in a comment\n#include \"host/clock.h\"\n");
  dir.write("src/nodedb/notes.txt", "#include \"session/call.h\"\n");

  const std::vector<LayerViolation> violations = layerViolations(dir.path());
  ASSERT_EQ(violations.size(), 2u) << described(violations);
  EXPECT_EQ(violations[0].file, "src/nodedb/run_scan.cc");
  EXPECT_EQ(violations[0].line, 5);
  EXPECT_EQ(violations[0].included, "search/selection_list.h");
  EXPECT_EQ(violations[0].reason, "nodedb/ is below search/");
  EXPECT_EQ(violations[1].file, "tools/quillbrn/builder.cc");
  EXPECT_EQ(violations[1].line, 2);
  EXPECT_EQ(violations[1].reason, "the builder may include only quillbrn/ and nodedb/");
}

}  // namespace
}  // namespace hrmd::testing
