#include "support/vterm_screen.h"

#include <gtest/gtest.h>

namespace hrmd::testing {
namespace {

TEST(VtermScreen, ShowsTextColoursBellsAndScrolledLines) {
  VtermScreen screen(3, 80);
  screen.feed("\x1b[1;35mHello\x1b[1;32m there\r\n\a");
  EXPECT_EQ(screen.row(0), "Hello there");
  EXPECT_EQ(screen.colourAt(0, 0), 5);
  EXPECT_EQ(screen.colourAt(0, 6), 2);
  EXPECT_TRUE(screen.boldAt(0, 0));
  EXPECT_EQ(screen.bells(), 1);
  screen.feed("two\r\nthree\r\nfour");
  EXPECT_EQ(screen.scrolledOff(), std::vector<std::string>{"Hello there"});
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorCol(), 4);
}

}  // namespace
}  // namespace hrmd::testing
