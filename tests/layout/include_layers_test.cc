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

TEST(IncludeLayers, DecidesEachFolderPairByTheTable) {
  const struct {
    const char* folder;
    const char* included;
    bool angled;
    bool allowed;
  } cases[] = {
      {"session", "browser/record_browser.h", false, true},
      {"session", "terminal/stream_host.h", false, true},
      {"session", "launch/drop_file.h", false, true},
      {"door", "door/place.h", false, true},
      {"door", "place.h", false, true},
      {"door", "nodedb/sort_key.h", false, true},
      {"errors", "host/door_host.h", false, true},
      {"nodedb", "text/case_folding.h", false, true},
      {"terminal", "host/door_host.h", false, true},
      {"launch", "text/cp437.h", false, true},
      {"host", "errors/console.h", false, false},
      {"text", "host/clock.h", false, false},
      {"errors", "door/door.h", false, false},
      {"nodedb", "errors/console.h", false, false},
      {"nodedb", "errors/error_numbers.h", false, true},
      {"errors", "nodedb/sort_key.h", false, false},
      {"terminal", "idle/idle_timer.h", false, true},
      {"door", "idle/idle_timer.h", false, true},
      {"host", "idle/idle_timer.h", false, false},
      {"idle", "host/clock.h", false, false},
      {"screens", "session/way_out.h", false, false},
      {"browser", "session/call.h", false, false},
      {"screens", "terminal/stream_host.h", false, false},
      {"search", "launch/drop_file.h", false, false},
      {"terminal", "launch/command_line.h", false, false},
      {"launch", "terminal/signals.h", false, false},
      {"terminal", "door/door.h", false, false},
      {"session", "quillbrn/runs/builder.h", false, false},
      {"quillbrn/list", "nodedb/sort_key.h", false, true},
      {"quillbrn/list", "nodedb/layout.h", false, true},
      {"quillbrn/database", "nodedb/node_record.h", false, true},
      {"quillbrn/intake", "text/case_folding.h", false, true},
      {"quillbrn/runs", "quillbrn/list/node_entry.h", false, true},
      {"quillbrn/database", "quillbrn/intake/read_file.h", false, true},
      {"quillbrn/list", "list_lines.h", false, true},
      {"quillbrn/runs", "nodedb/node_database.h", false, false},
      {"quillbrn/runs", "door/door.h", false, false},
      {"quillbrn/intake", "nodedb/sort_key.h", false, false},
      {"quillbrn/intake", "quillbrn/database/database_writer.h", false, false},
      {"quillbrn/report", "quillbrn/intake/read_file.h", false, false},
      {"quillbrn/list", "quillbrn/runs/builder.h", false, false},
      {"nodedb", "support/fake_clock.h", false, false},
      // In angle brackets: a path of the tree's own folders is held to the
      // same table; anything else is a system header.
      {"host", "vector", true, true},
      {"terminal", "sys/socket.h", true, true},
      {"nodedb", "gtest/gtest.h", true, true},
      {"nodedb", "search/selection_list.h", true, false},
      {"quillbrn/runs", "door/door.h", true, false},
      {"session", "browser/record_browser.h", true, true},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(includeAllowed(c.folder, c.included, reason, c.angled), c.allowed)
        << c.folder << " including " << c.included;
    EXPECT_EQ(reason.empty(), c.allowed) << reason;
  }
}

TEST(IncludeLayers, SaysWhatAFolderMayInclude) {
  std::string reason;
  EXPECT_FALSE(includeAllowed("nodedb", "search/selection_list.h", reason));
  EXPECT_EQ(reason, "nodedb/ may include only itself, host/, text/ and errors/error_numbers.h");
  EXPECT_FALSE(includeAllowed("text", "host/clock.h", reason));
  EXPECT_EQ(reason, "text/ may include only itself");
  EXPECT_FALSE(includeAllowed("quillbrn/intake", "quillbrn/list/node_flags.h", reason));
  EXPECT_EQ(reason,
            "quillbrn/intake/ may include only itself, text/, quillbrn/report/ and quillbrn/disk/");
  EXPECT_FALSE(includeAllowed("door", "gadgets/x.h", reason));
  EXPECT_EQ(reason, "gadgets/ is not a folder of src/ or tools/");
}

TEST(IncludeLayers, NamesTheFileAndLineOfAPlantedWrongInclude) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.path() / "src/nodedb");
  std::filesystem::create_directories(dir.path() / "src/search");
  std::filesystem::create_directories(dir.path() / "tools/quillbrn/runs");
  dir.write("src/nodedb/run_scan.cc",
            "#include \"nodedb/run_scan.h\"\n\n#include <vector>\n"
            "#include \"host/operation_failed.h\"\n  #  include \"search/selection_list.h\"\n"
            "#include <sys/stat.h>\n#include <browser/record_browser.h>\n");
  dir.write("src/search/key_menu.cc", "#include \"nodedb/sort_key.h\"\n");
  dir.write("tools/quillbrn/runs/builder.cc",
            "// #include \"x.h\" in a comment\n#include \"host/clock.h\"\n");
  dir.write("src/nodedb/notes.txt", "#include \"session/call.h\"\n");

  const std::vector<LayerViolation> violations = layerViolations(dir.path());
  ASSERT_EQ(violations.size(), 3u) << described(violations);
  EXPECT_EQ(violations[0].file, "src/nodedb/run_scan.cc");
  EXPECT_EQ(violations[0].line, 5);
  EXPECT_EQ(violations[0].included, "search/selection_list.h");
  EXPECT_EQ(violations[0].reason,
            "nodedb/ may include only itself, host/, text/ and errors/error_numbers.h");
  EXPECT_EQ(violations[1].file, "src/nodedb/run_scan.cc");
  EXPECT_EQ(violations[1].line, 7);
  EXPECT_EQ(violations[1].included, "browser/record_browser.h");
  EXPECT_EQ(violations[2].file, "tools/quillbrn/runs/builder.cc");
  EXPECT_EQ(violations[2].line, 2);
  EXPECT_EQ(violations[2].reason,
            "quillbrn/runs/ may include only itself, text/, nodedb/sort_key.h, "
            "nodedb/node_record.h, nodedb/layout.h, nodedb/probe_record.h, net/, "
            "quillbrn/report/, quillbrn/disk/, quillbrn/intake/, quillbrn/list/ and "
            "quillbrn/database/");
}

}  // namespace
}  // namespace hrmd::testing
