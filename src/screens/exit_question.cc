#include "screens/exit_question.h"

#include <string>
#include <string_view>

#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"

namespace hrmd {

namespace {

constexpr std::string_view kProductName = "Harrowmeldine";

}  // namespace

ExitAnswer confirmExit(Door& door) {
  door.passLocation(location::kExitQuestion);
  printParagraph(door);
  write(door, 1, spaces(19) + "Are you sure you want to exit ");
  write(door, 7, kProductName);
  printParagraph(door, 1, "?");
  door.session.centreNext = 1;
  write(door, 2, "Press (Y) or (N)");

  beginInputWait(door);
  for (;;) {
    const std::string& key = pollForKey(door);
    if (key == "Y" || key == "y") return ExitAnswer::kLeave;
    if (key == "N" || key == "n") return ExitAnswer::kStay;
    idleCheck(door);
  }
}

}  // namespace hrmd
