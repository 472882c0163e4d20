#include "search/selection.h"

#include <algorithm>
#include <string>

#include "door/call_state.h"
#include "door/line_routines.h"
#include "errors/locations.h"
#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "screens/notices.h"
#include "search/selection_list.h"

namespace hrmd {

void showWorkingNotice(CallState& state) {
  Door& door = state.door;
  door.passLocation(location::kWorkingNotice);
  // Ends the line the cursor is on (the typed text, or the line below the
  // menu's prompt), then one empty line.
  printParagraph(door);
  write(door, 7, spaces(29) + "Working!");
  writeLine(door, 1, " Please Wait!");
}

Place listAllRecords(CallState& state, SortKey key) {
  Door& door = state.door;
  state.currentKey = key;
  showWorkingNotice(state);
  const int recordCount = state.database.recordCount();
  if (!door.guarded(location::kWholeIndex,
                    [&] { loadWholeIndex(key, recordCount, state.wholeIndex); })) {
    // The trap gave up on the position file: nothing trustworthy to browse.
    return Place::keyMenu(key);
  }
  // Only the positions that hold record numbers are browsed: the smaller of
  // the record count and the entries the file really holds. A position file
  // longer or shorter than the data file thus never lets the browser read a
  // position that was never filled (M is this number, not the file's entry
  // count).
  state.selection.clear();
  for (int recordNumber : state.wholeIndex.recordNumbers) {
    if (!state.selection.append(recordNumber)) break;  // full: cannot overflow
  }
  if (state.selection.count() == 0) {
    // An empty position file (or database) has nothing to browse: the
    // caller hears and reads that nothing matched, then gets the menu back.
    showNoMatchNotice(state, sortKeyInfo(key).displayName);
    return Place::keyMenu(key);
  }
  state.browseOrigin = Place::keyMenu(key);
  return Place::browse();
}

void showSelectionSummary(CallState& state) {
  Door& door = state.door;
  door.passLocation(location::kSelectionSummary);
  const std::string count = signedForm(state.selection.count());
  const std::string_view name = sortKeyInfo(state.currentKey).displayName;
  door.writeLine();  // the pending text, or an empty line on a cleared screen
  const size_t selectedLength = std::string_view("Records Selected:").size() + count.size() + 8;
  const size_t sortedLength = std::string_view("Sorted by: ").size() + name.size() + 8;
  const std::string rule(std::max(selectedLength, sortedLength), '=');
  writeLine(door, 7, rule);
  write(door, 2, "    Records Selected:");
  writeLine(door, 6, count);
  write(door, 2, "    Sorted by: ");
  writeLine(door, 5, name);
  leavePending(door, 7, rule);  // the next screen's first print sends it
}

void showResumeScreen(CallState& state) {
  Door& door = state.door;
  door.clearScreen();
  showSelectionSummary(state);
  printParagraph(door);  // the closing rule, then one empty line
  write(door, kSameColour, "Resuming with record:");
  write(door, 6, signedForm(state.selection.position));
  write(door, 2, " of");
  leavePending(door, 6, signedForm(state.selection.count()));  // the record screen's lead line
}

}  // namespace hrmd
