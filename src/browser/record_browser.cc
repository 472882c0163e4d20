#include "browser/record_browser.h"

#include <array>
#include <string_view>

#include "browser/record_screen.h"
#include "browser/selection_summary.h"
#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "screens/exit_question.h"
#include "screens/help.h"

namespace hrmd {

namespace {

enum class Command {
  kNone,
  kNext,
  kPrevious,
  kRestart,
  kHelp,
  kColour,
  kExit,
  kMainMenu,
  kAnother,
  kCallBoard
};

struct CommandKey {
  std::string_view key;
  Command command;
};

// Keys are compared whole and case-sensitively, so an arrow key's escape
// sequence is no command. "/" is a further help key the prompt does not show.
constexpr std::array<CommandKey, 20> kCommandKeys = {{
    {"N", Command::kNext},
    {"n", Command::kNext},
    {"P", Command::kPrevious},
    {"p", Command::kPrevious},
    {"R", Command::kRestart},
    {"r", Command::kRestart},
    {"H", Command::kHelp},
    {"h", Command::kHelp},
    {"?", Command::kHelp},
    {"/", Command::kHelp},
    {"C", Command::kColour},
    {"c", Command::kColour},
    {"E", Command::kExit},
    {"e", Command::kExit},
    {"M", Command::kMainMenu},
    {"m", Command::kMainMenu},
    {"A", Command::kAnother},
    {"a", Command::kAnother},
    // Only with the telnet gateway on and on a record with a telnet
    // address; otherwise a key like any other.
    {"T", Command::kCallBoard},
    {"t", Command::kCallBoard},
}};

Command commandFor(std::string_view key) {
  for (const CommandKey& entry : kCommandKeys) {
    if (entry.key == key) return entry.command;
  }
  return Command::kNone;
}

// One browse: the selection, the browser's state over it, and what it
// reads and draws with.
struct Browse {
  Door& door;
  NodeDatabase& database;
  const Selection& selection;
  RecordBrowser& browser;
};

// Where the browser goes when the trap abandoned a record read: the record
// on screen would not be the one at the position, so the browse ends at the key's menu,
// drawn afresh, with nothing left pending for it.
Place abandonedRead(Browse& b) {
  b.door.session.outputText.clear();
  b.door.session.alertNext = 0;
  return Place::keyMenu(b.selection.key);
}

// Past either end: the prompt line is ended, one empty line follows, and the
// notice waits with the alert as the next screen's lead line.
void wrapNotice(Door& door, std::string_view notice) {
  printParagraph(door);
  leavePending(door, 4, notice);
  door.session.alertNext = 1;
}

// Reads the record at the position and draws it; false when the read was abandoned.
bool show(Browse& b) {
  if (!readShownRecord(b.door, b.database, b.selection, b.browser)) return false;
  drawRecordScreen(b.door, b.selection, b.browser);
  return true;
}

// The summary, then the first record (position 1).
bool restart(Browse& b) {
  showSelectionSummary(b.door, b.selection.records.count(), b.selection.key);
  b.browser.position = 1;
  return show(b);
}

// The command loop after each record screen. Next, previous and restart
// (N, P, R) stay in this loop;
// every other command leaves it with the next place.
Place commandLoop(Browse& b) {
  Door& door = b.door;
  int& position = b.browser.position;
  const int count = b.selection.records.count();
  for (;;) {
    door.passLocation(location::kBrowserCommand);
    pollForKey(door);
    switch (commandFor(door.session.keyText)) {
      case Command::kNext:
        if (++position > count) {
          wrapNotice(door, ">>> end of search data <<<");
          position = 1;
        }
        if (!show(b)) return abandonedRead(b);
        break;
      case Command::kPrevious: {
        if (--position < 1) {
          wrapNotice(door, ">>> start of search data <<<");
          position = count;
        }
        const int recordCount = b.database.recordCount();
        if (position > recordCount && recordCount >= 1) position = recordCount;
        if (!show(b)) return abandonedRead(b);
        break;
      }
      case Command::kRestart:
        door.clearScreen();
        if (!restart(b)) return abandonedRead(b);
        break;
      case Command::kHelp:
        showHelp(door);
        return Place::resume();
      case Command::kColour:
        toggleColour(door.session);
        return Place::resume();
      case Command::kExit:
        door.clearScreen();
        return confirmExit(door) == ExitAnswer::kLeave ? Place::goodbye() : Place::resume();
      case Command::kMainMenu:
        return Place::mainMenu();
      case Command::kAnother:
        return b.selection.origin;
      case Command::kCallBoard:
        if (b.browser.gateway == nullptr || b.browser.shownTelnet.empty()) {
          idleCheck(door);
          break;
        }
        // The board's screens are the caller's until he is back: then the
        // record again, after the resume screen.
        b.browser.gateway->callBoard(door, b.browser.shownTelnet, b.selection.records.at(position));
        return Place::resume();
      case Command::kNone:
        idleCheck(door);  // other keys are ignored without a word
        break;
    }
  }
}

}  // namespace

Place enterBrowser(Door& door, NodeDatabase& database, const Selection& selection,
                   RecordBrowser& browser) {
  Browse b{door, database, selection, browser};
  // The browser needs one record at least; the searches and list-all never
  // hand it fewer, but an empty selection must not be read at position 1.
  if (selection.records.count() == 0) return Place::keyMenu(selection.key);
  door.clearScreen();
  setFieldColours(browser, selection.key);
  if (!restart(b)) return abandonedRead(b);
  return commandLoop(b);
}

Place resumeBrowser(Door& door, NodeDatabase& database, const Selection& selection,
                    RecordBrowser& browser) {
  Browse b{door, database, selection, browser};
  // The shown record is drawn again as it was read; the file is not touched.
  showResumeScreen(door, selection.records.count(), selection.key, browser.position);
  drawRecordScreen(door, selection, browser);
  return commandLoop(b);
}

}  // namespace hrmd
