#include "session/way_out.h"

#include <string>
#include <string_view>

#include "door/line_routines.h"
#include "errors/locations.h"
#include "screens/title_credits.h"

namespace hrmd {

namespace {

// The ANSI attribute reset sent after the BBS name, whatever colourOn says,
// so the caller's terminal goes back to the BBS in its plain attributes.
constexpr std::string_view kAttributeReset = "\x1b[;0;m";

// Sends `indent` spaces in the current colour; nothing for no indent.
void writeIndent(Door& door, int indent) {
  if (indent > 0) write(door, kSameColour, spaces(indent));
}

int lengthOf(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

void sayGoodbye(Door& door, NodeDatabase& database) {
  DoorSession& session = door.session;
  door.passLocation(location::kGoodbye);

  door.clearScreen();
  door.writeLine();
  // Each index lookup closes its own file, so the data file is the only
  // one that can be open here.
  door.guarded([&] { database.close(); });

  // Both lines mix colours, so they are centred by hand on the whole text
  // as the caller reads it.
  const std::string caller = session.callerName;
  writeIndent(door, handIndent(lengthOf("Good-bye, " + caller +
                                        ", have a nice day and a better tomorrow")));
  write(door, 1, "Good-bye");
  write(door, 7, ", " + caller);
  write(door, kSameColour, ", have a nice day");
  printLine(door, 5, " and a better tomorrow");

  // A one-word sysop name (a drop file's line with no last name) is shown
  // alone, with no second space before "hopes".
  std::string sysop = session.sysopFirstName;
  if (!sysop.empty() && !session.sysopLastName.empty()) sysop += " ";
  sysop += session.sysopLastName;
  writeIndent(door, handIndent(lengthOf(sysop + " hopes that you have enjoyed this door")));
  write(door, 2, sysop);
  write(door, 6, " hopes that you have enjoyed");
  printParagraph(door, 1, " this door");
  door.writeLine();

  showTitleAndCredits(door);
  door.pause(1);
  returnToBbs(door);
}

void returnToBbs(Door& door) {
  door.passLocation(location::kReturnToBbs);
  write(door, kSameColour, "Returning to ");
  write(door, 7, door.session.bbsName + std::string(kAttributeReset));
  door.pause(1);
  door.endSession();
}

}  // namespace hrmd
