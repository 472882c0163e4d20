#include "screens/help.h"

#include <string>

#include "door/door.h"
#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "screens/help_text.h"

namespace hrmd {

namespace {

void showLine(Door& door, const HelpLine& line) {
  const size_t last = line.pieces.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    const HelpPiece& piece = line.pieces[i];
    std::string text = spaces(piece.lead);
    text += piece.minutesLeft ? bareForm(door.session.minutesLeft) : std::string(piece.text);
    if (i < last) {
      write(door, piece.colour, text);
    } else if (line.end == HelpLineEnd::kParagraph) {
      printParagraph(door, piece.colour, text);
    } else {
      printLine(door, piece.colour, text);
    }
  }
}

void showPage(Door& door, int page) {
  for (const HelpLine& line : helpPage(page)) showLine(door, line);
}

enum class Break { kEnd, kPaged, kContinuous };

// The host's more prompt, its answer read from lineText. Only the capital
// letters count; the host may fold the caller's key first.
Break askMore(Door& door) {
  // A prompt that failed and was continued after leaves no answer, so the
  // help goes on as for any other answer.
  door.session.lineText.clear();
  door.morePrompt();
  const std::string& answer = door.session.lineText;
  if (answer == "N") return Break::kEnd;
  if (answer == "C") return Break::kContinuous;
  return Break::kPaged;
}

enum class Closing { kEnd, kRepeat };

Closing closingPrompt(Door& door) {
  DoorSession& session = door.session;
  session.centreNext = 1;
  write(door, 2, "Press <ENTER> to repeat Help or <E> to end...");
  beginInputWait(door);
  for (;;) {
    const std::string& key = pollForKey(door);
    if (key == "E" || key == "e") return Closing::kEnd;
    if (key == "\r") return Closing::kRepeat;
    idleCheck(door);
  }
}

// One run of the four pages; false when the caller ended the help at a
// page break or the pages ran continuously (no closing prompt then).
bool showPages(Door& door) {
  showHelpTitle(door);
  showPage(door, 1);
  bool continuous = false;
  for (int page = 2; page <= kHelpPageCount; ++page) {
    if (!continuous) {
      const Break answer = askMore(door);
      if (answer == Break::kEnd) return false;
      continuous = answer == Break::kContinuous;
      if (!continuous) showHelpTitle(door);
    }
    showPage(door, page);
  }
  return !continuous;
}

}  // namespace

void showHelpTitle(Door& door) {
  door.clearScreen();
  printCentredParagraph(door, kSameColour, kHelpTitle);
}

void showHelp(Door& door) {
  door.passLocation(location::kHelp);
  while (showPages(door) && closingPrompt(door) == Closing::kRepeat) {
  }
}

}  // namespace hrmd
