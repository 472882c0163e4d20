#include "browser/record_browser.h"

#include <array>
#include <string_view>

#include "browser/record_screen.h"
#include "door/call_state.h"
#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/node_database.h"
#include "screens/exit_question.h"
#include "screens/help.h"
#include "search/selection.h"
#include "search/selection_list.h"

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
  kAnother
};

struct CommandKey {
  std::string_view key;
  Command command;
};

// Keys are compared whole and case-sensitively, so an arrow key's escape
// sequence is no command. "/" is a further help key the prompt does not show.
constexpr std::array<CommandKey, 18> kCommandKeys = {{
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
}};

Command commandFor(std::string_view key) {
  for (const CommandKey& entry : kCommandKeys) {
    if (entry.key == key) return entry.command;
  }
  return Command::kNone;
}

// Where the browser goes when the trap abandoned a record read: the record
// on screen would not be the one at P, so the browse ends at the key's menu,
// drawn afresh, with nothing left pending for it.
Place abandonedRead(CallState& state) {
  state.door.session.outputText.clear();
  state.door.session.alertNext = 0;
  return Place::keyMenu(state.currentKey);
}

// Past either end: the prompt line is ended, one empty line follows, and the
// notice waits with the alert as the next screen's lead line.
void wrapNotice(Door& door, std::string_view notice) {
  printParagraph(door);
  leavePending(door, 4, notice);
  door.session.alertNext = 1;
}

// Reads the record at P and draws it; false when the read was abandoned.
bool show(CallState& state) {
  if (!readShownRecord(state)) return false;
  drawRecordScreen(state);
  return true;
}

// Summary, P = 1, the first record.
bool restart(CallState& state) {
  showSelectionSummary(state);
  state.selection.position = 1;
  return show(state);
}

// The command loop after each record screen. N, P and R stay in this loop;
// every other command leaves it with the next place.
Place commandLoop(CallState& state) {
  Door& door = state.door;
  SelectionList& selection = state.selection;
  for (;;) {
    door.passLocation(location::kBrowserCommand);
    pollForKey(door);
    switch (commandFor(door.session.keyText)) {
      case Command::kNext:
        if (++selection.position > selection.count()) {
          wrapNotice(door, ">>> end of search data <<<");
          selection.position = 1;
        }
        if (!show(state)) return abandonedRead(state);
        break;
      case Command::kPrevious: {
        if (--selection.position < 1) {
          wrapNotice(door, ">>> start of search data <<<");
          selection.position = selection.count();
        }
        const int recordCount = state.database.recordCount();
        if (selection.position > recordCount && recordCount >= 1) {
          selection.position = recordCount;
        }
        if (!show(state)) return abandonedRead(state);
        break;
      }
      case Command::kRestart:
        door.clearScreen();
        if (!restart(state)) return abandonedRead(state);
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
        return state.browseOrigin;
      case Command::kNone:
        idleCheck(door);  // other keys are ignored without a word
        break;
    }
  }
}

}  // namespace

Place enterBrowser(CallState& state) {
  // The browser needs one record at least; the searches and list-all never
  // hand it fewer, but an empty selection must not be read at position 1.
  if (state.selection.count() == 0) return Place::keyMenu(state.currentKey);
  state.door.clearScreen();
  setFieldColours(state.browser, state.currentKey);
  if (!restart(state)) return abandonedRead(state);
  return commandLoop(state);
}

Place resumeBrowser(CallState& state) {
  // The shown record is drawn again as it was read; the file is not touched.
  showResumeScreen(state);
  drawRecordScreen(state);
  return commandLoop(state);
}

}  // namespace hrmd
