#include "browser/wide_record_screen.h"

#include <string>
#include <string_view>

#include "browser/record_palette.h"
#include "browser/record_screen.h"
#include "door/line_routines.h"
#include "nodedb/layout.h"

namespace hrmd {

namespace {

// Columns of the values, each under the first letter of its heading: the
// address (17 characters at most, "32767:32767/32767") at 1, the phone at
// 21, the baud at 48, the selection number at 57; the city at 1 and the
// sysop at 42, so that a sysop name of 38 characters ends in column 79.
constexpr size_t kPhoneColumn = 21;
constexpr size_t kBaudColumn = 48;
constexpr size_t kSelectionColumn = 57;
constexpr size_t kSysopColumn = 42;

// The status line: its heading up to column 17, as the telnet line's, then
// what the list's keyword says of the board, in words a caller knows.
constexpr std::string_view kStatusHeading = "Status          ";
constexpr std::string_view kDownText = "Down (the node list marks it not operational)";
constexpr std::string_view kHoldText = "Hold (the node list marks it not taking calls for now)";
static_assert(kStatusHeading.size() + kHoldText.size() <= 79, "within 79 columns");

// `text` filled with spaces to `width`; a longer text as it is.
std::string filled(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The zone as an address begins with it ("2:"). Zone 0, which no FidoNet
// list has, is a CSV list's board: it is shown without one.
std::string zonePart(std::string_view zone) {
  const std::string shown = numberShown(zone);
  return shown == "0" ? std::string() : shown + ":";
}

// The baud as the list states it: the record's hundreds and "00", or the
// rate the extension file keeps where the field cannot hold it,
// right-aligned as wide ("115200", " 1234").
std::string baudText(const RecordBrowser& browser) {
  const std::string& field = browser.shownRecord[4];
  if (browser.shownBaud.empty()) return field + "00";
  const size_t width = field.size() + 2;
  const std::string& rate = browser.shownBaud;
  return rate.size() < width ? std::string(width - rate.size(), ' ') + rate : rate;
}

}  // namespace

void drawStatusLine(Door& door, const RecordBrowser& browser) {
  const std::string_view text = browser.shownStatus == kStatusDown   ? kDownText
                                : browser.shownStatus == kStatusHold ? kHoldText
                                                                     : std::string_view();
  if (text.empty()) return;
  write(door, kHeadingColour, kStatusHeading);
  printLine(door, kPlainColour, text);
}

std::string wideAddressText(std::string_view zone, std::string_view net, std::string_view node) {
  return zonePart(zone) + numberShown(net) + "/" + numberShown(node);
}

void drawWideRecordScreen(Door& door, const Selection& selection, const RecordBrowser& browser) {
  const std::array<std::string, 8>& field = browser.shownRecord;
  const std::array<int, 8>& colour = browser.fieldColours;

  printParagraph(door);
  printLine(
      door, kHeadingColour,
      filled(filled(filled("Address", kPhoneColumn - 1) + "Phone Number", kBaudColumn - 1) + "Baud",
             kSelectionColumn - 1) +
          "Selection #");
  // The address in parts, so that the net or the node is highlighted under
  // its key; the zone is no key's field.
  const std::string zone = zonePart(browser.shownZone);
  const std::string net = numberShown(field[1]);
  const std::string node = numberShown(field[2]);
  const size_t addressLength = zone.size() + net.size() + 1 + node.size();
  if (!zone.empty()) write(door, kPlainColour, zone);
  write(door, colour[1], net);
  write(door, kPlainColour, "/");
  write(door, colour[2], filled(node, kPhoneColumn - 1 - (addressLength - node.size())));
  write(door, colour[3], filled(field[3], kBaudColumn - kPhoneColumn));
  write(door, colour[4], filled(baudText(browser), kSelectionColumn - kBaudColumn));
  write(door, kFigureColour, bareForm(browser.position));
  write(door, kTextColour, " of");
  printLine(door, kFigureColour, signedForm(selection.records.count()));
  printLine(door, kHeadingColour, "BBS Name");
  printLine(door, colour[6], field[6]);
  printLine(door, kHeadingColour, filled("City", kSysopColumn - 1) + "Sysop Name");
  write(door, colour[5], filled(field[5], kSysopColumn - 1));
  printLine(door, colour[7], field[7]);
  drawStatusLine(door, browser);
  drawRecordScreenEnd(door, selection, browser);
}

}  // namespace hrmd
