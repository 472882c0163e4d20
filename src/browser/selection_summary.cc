#include "browser/selection_summary.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "door/line_routines.h"
#include "errors/locations.h"

namespace hrmd {

void showSelectionSummary(Door& door, int count, SortKey key) {
  door.passLocation(location::kSelectionSummary);
  const std::string countText = signedForm(count);
  const std::string_view name = sortKeyInfo(key).displayName;
  door.writeLine();  // the pending text, or an empty line on a cleared screen
  const size_t selectedLength = std::string_view("Records Selected:").size() + countText.size() + 8;
  const size_t sortedLength = std::string_view("Sorted by: ").size() + name.size() + 8;
  const std::string rule(std::max(selectedLength, sortedLength), '=');
  printLine(door, 7, rule);
  write(door, 2, "    Records Selected:");
  printLine(door, 6, countText);
  write(door, 2, "    Sorted by: ");
  printLine(door, 5, name);
  leavePending(door, 7, rule);  // the next screen's first print sends it
}

void showResumeScreen(Door& door, int count, SortKey key, int position) {
  door.clearScreen();
  showSelectionSummary(door, count, key);
  printParagraph(door);  // the closing rule, then one empty line
  write(door, kSameColour, "Resuming with record:");
  write(door, 6, signedForm(position));
  write(door, 2, " of");
  leavePending(door, 6, signedForm(count));  // the record screen's lead line
}

}  // namespace hrmd
