// capture_screens DOOR DATABASE_DIR OUT_DIR [wide]: takes the screenshots'
// call (screen_tour.h; with "wide", the wide database's call) with the door
// DOOR in DATABASE_DIR and writes the bytes of each screen to
// OUT_DIR/<name>.ans, for ansilove to draw.
#include <fstream>
#include <iostream>
#include <string>

#include "e2e/screen_tour.h"

int main(int argc, char** argv) {
  const bool wide = argc == 5 && std::string(argv[4]) == "wide";
  if (argc != 4 && !wide) {
    std::cerr << "usage: capture_screens DOOR DATABASE_DIR OUT_DIR [wide]\n";
    return 2;
  }
  const hrmd::testing::TourResult tour = hrmd::testing::takeScreenTour(
      hrmd::testing::tourCall(argv[1], argv[2]),
      wide ? hrmd::testing::wideScreenTour() : hrmd::testing::screenTour());
  if (!tour.failure.empty()) {
    std::cerr << "capture_screens: " << tour.failure << "\n";
    return 1;
  }
  for (const hrmd::testing::TourShot& shot : tour.shots) {
    const std::string path = std::string(argv[3]) + "/" + shot.name + ".ans";
    std::ofstream out(path, std::ios::binary);
    out << shot.bytes;
    if (!out.flush()) {
      std::cerr << "capture_screens: cannot write " << path << "\n";
      return 1;
    }
    std::cout << path << "\n";
  }
  return 0;
}
