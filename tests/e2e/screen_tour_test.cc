// The screenshots' call reaches every screen, and each kept screen holds
// what its picture is meant to show.
#include "e2e/screen_tour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/door_call.h"
#include "support/vterm_screen.h"

namespace hrmd::testing {
namespace {

TEST(ScreenTour, ReachesEveryScreenAndEndsBackAtTheBbs) {
  ScratchDirectory dir{Cwd::kKeep};
  ASSERT_TRUE(buildSampleDatabase(dir.path()));
  const TourResult tour = takeScreenTour(tourCall(HRMD_DOOR_BINARY, dir.path()));
  ASSERT_EQ(tour.failure, "");
  EXPECT_EQ(tour.exitStatus, 0);

  // Each screen, drawn on an 80 by 25 terminal, shows its own text.
  const struct {
    const char* name;
    const char* shows;
  } expected[] = {
      {"main-menu", "(E) Sort By City"},
      {"key-menu", "Total Records in database: 320"},
      {"record", "Records Selected: 320"},
      {"help", "More? (Y)es, (N)o, (C)ontinuous"},
      {"goodbye", "Good-bye, Demo Caller, have a nice day"},
  };
  ASSERT_EQ(tour.shots.size(), std::size(expected));
  for (size_t i = 0; i < tour.shots.size(); ++i) {
    EXPECT_EQ(tour.shots[i].name, expected[i].name);
    EXPECT_TRUE(tour.shots[i].bytes.starts_with("\x1b[2J")) << expected[i].name;
    VtermScreen screen;
    screen.feed(tour.shots[i].bytes);
    EXPECT_GE(screen.findRow(expected[i].shows), 0) << expected[i].name << ":\n" << screen.text();
  }
}

// The wide screenshot's call: a wide build's record screen, its address
// with the zone.
TEST(ScreenTour, TheWideCallShowsAWideRecord) {
  ScratchDirectory dir{Cwd::kKeep};
  const std::string command = std::string("'") + HRMD_QUILLBRN_BINARY + "' -q --wide -o '" +
                              dir.path().string() + "' '" + HRMD_SAMPLE_DIR +
                              "/../present-day/NODELIST.233'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const TourResult tour = takeScreenTour(tourCall(HRMD_DOOR_BINARY, dir.path()), wideScreenTour());
  ASSERT_EQ(tour.failure, "");
  EXPECT_EQ(tour.exitStatus, 0);
  ASSERT_EQ(tour.shots.size(), 1u);
  EXPECT_EQ(tour.shots[0].name, "record-wide");
  VtermScreen screen;
  screen.feed(tour.shots[0].bytes);
  EXPECT_GE(screen.findRow("21:1200/0 "), 0) << screen.text();
  EXPECT_GE(screen.findRow("Telnet          big.example.net"), 0) << screen.text();
}

}  // namespace
}  // namespace hrmd::testing
