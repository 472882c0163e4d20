#include "door/line_routines.h"

namespace hrmd {

void printLine(Door& door) {
  door.writeLine();
}

void printParagraph(Door& door) {
  door.writeLines(2);
}

void printCentredLine(Door& door) {
  door.session.centreNext = 1;
  door.writeLine();
}

void printCentredParagraph(Door& door) {
  door.session.centreNext = 1;
  door.writeLines(2);
}

namespace {

void prepare(Door& door, int colour, std::string_view text) {
  if (colour != kSameColour) door.session.colour = colour;
  door.session.outputText += text;
}

}  // namespace

void write(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
  door.write();
}

void printLine(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
  printLine(door);
}

void printParagraph(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
  printParagraph(door);
}

void printCentredLine(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
  printCentredLine(door);
}

void printCentredParagraph(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
  printCentredParagraph(door);
}

void leavePending(Door& door, int colour, std::string_view text) {
  prepare(door, colour, text);
}

int handIndent(int base, int length) {
  // base − length/2 rounded down: an odd length loses the half.
  const int indent = base - (length + 1) / 2;
  return indent < 0 ? 0 : indent;
}

std::string spaces(int count) {
  return std::string(count > 0 ? count : 0, ' ');
}

void toggleColour(DoorSession& session) {
  if (session.colourOn == 0 || session.colourOn == 1) session.colourOn = 1 - session.colourOn;
}

}  // namespace hrmd
