#include "browser/record_screen.h"

#include <string>
#include <string_view>

#include "browser/answer_line.h"
#include "browser/record_palette.h"
#include "browser/wide_record_screen.h"
#include "door/line_routines.h"
#include "door/waiting.h"
#include "errors/locations.h"
#include "nodedb/node_record.h"
#include "text/control_characters.h"

namespace hrmd {

namespace {

constexpr int kShownFields = 7;

// The fields holding numbers: net, node, baud and the wide layout's zone.
bool isNumberField(int n) {
  return n == 1 || n == 2 || n == 4 || n == kZoneField;
}

// A field as quillbrn writes one, whatever the data file holds: it comes
// from outside the door (a database copied in by hand, written by another
// tool, or damaged), and its bytes go to the caller's terminal. A control
// character shows as '?', as the builder shows one; in a number field
// every byte but a digit or a blank does, which the builder never writes
// there. The field keeps its width.
void makeShowable(std::string& field, int n) {
  const bool number = isNumberField(n);
  for (char& c : field) {
    if (isControlCharacter(c) || (number && !(c >= '0' && c <= '9') && c != ' ')) c = '?';
  }
}

// With the telnet gateway on, the line under a record's telnet address
// tells the caller he can call the board, and how he comes back: under the
// address, within 79 columns.
void drawCallHint(Door& door, const RecordBrowser& browser) {
  if (browser.gateway == nullptr || browser.shownTelnet.empty()) return;
  write(door, kTextColour, std::string(kTelnetHeading.size(), ' ') + "Press ");
  write(door, kFigureColour, "T");
  printLine(door, kTextColour, " to call this board now, Ctrl-] to come back");
}

}  // namespace

void setFieldColours(RecordBrowser& browser, SortKey key) {
  browser.fieldColours.fill(kPlainColour);
  // Key numbers 1 to 7 are the numbers of the fields they highlight.
  browser.fieldColours[keyNumber(key)] = kKeyColour;
}

bool readShownRecord(Door& door, NodeDatabase& database, const Selection& selection,
                     RecordBrowser& browser) {
  const int recordNumber = selection.records.at(browser.position);
  NodeRecord record;
  if (!door.guarded(location::kBrowserRead,
                    [&] { record = database.readNodeRecord(recordNumber); })) {
    return false;
  }
  // Field 8, the sysop's last name, is searched but never shown.
  for (int f = 1; f <= kShownFields; ++f) {
    makeShowable(record.field[f], f);
    browser.shownRecord[f] = std::move(record.field[f]);
  }
  browser.layout = &database.layout();
  makeShowable(record.field[kZoneField], kZoneField);
  browser.shownZone = std::move(record.field[kZoneField]);
  browser.shownTelnet = database.telnet().addressOf(recordNumber);
  browser.shownAnswer.clear();
  if (!browser.shownTelnet.empty() && browser.probeResults != nullptr) {
    browser.shownAnswer = answerText(browser.probeResults->resultFor(browser.shownTelnet));
  }
  BoardExtension extension = database.extension().entryOf(recordNumber);
  browser.shownStatus = std::move(extension.status);
  browser.shownBaud = std::move(extension.baud);
  return true;
}

void drawRecordScreen(Door& door, const Selection& selection, const RecordBrowser& browser) {
  if (browser.layout->wide()) return drawWideRecordScreen(door, selection, browser);
  const std::array<std::string, 8>& field = browser.shownRecord;
  const std::array<int, 8>& colour = browser.fieldColours;
  door.passLocation(location::kBrowserDraw);

  // The lead line: the summary's rule, the end of the resume line, a wrap
  // notice, or nothing (then only the last prompt line is ended).
  printParagraph(door);
  // Each field goes out with the spaces after it, in its own colour; the
  // fixed widths put every value under the first letter of its heading.
  printLine(door, kHeadingColour, "Net    Node     Phone Number     Baud     Selection #");
  write(door, colour[1], field[1] + "    ");
  write(door, colour[2], field[2] + "      ");
  write(door, colour[3], field[3] + "    ");
  write(door, colour[4], field[4] + "00    ");  // hundreds read as a full rate
  write(door, kFigureColour, bareForm(browser.position));
  write(door, kTextColour, " of");
  printLine(door, kFigureColour, signedForm(selection.records.count()));
  printLine(door, kHeadingColour, "City            BBS Name                  Sysop Name");
  write(door, colour[5], field[5] + "   ");
  write(door, colour[6], field[6] + "      ");
  printLine(door, colour[7], field[7]);
  drawRecordScreenEnd(door, selection, browser);
}

void drawRecordScreenEnd(Door& door, const Selection& selection, const RecordBrowser& browser) {
  drawTelnetLine(door, browser.shownTelnet, browser.shownAnswer);
  drawCallHint(door, browser);
  printLine(door, kSameColour, "");
  write(door, kFigureColour, bareForm(door.session.minutesLeft));
  write(door, kTextColour, " min. ");
  write(door, kTextColour, "Press (");
  write(door, kFigureColour, "N, P, R, H/?, E, C, M, Another ");
  write(door, kKeyColour, sortKeyInfo(selection.key).displayName);
  write(door, kKeyColour, ")");
  beginInputWait(door);
}

}  // namespace hrmd
