// The four line routines every screen prints through, and hand-centring
// (the number forms they show come with text/number_forms.h). A print sends
// whatever outputText already holds first (pending text), then its own text.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"
#include "text/number_forms.h"

namespace hrmd {

// The four routines of the door, over the text already in outputText.
void printLine(Door& door);              // the text, then the line end
void printParagraph(Door& door);         // the text, the line end, one empty line
void printCentredLine(Door& door);       // centred, then the line end
void printCentredParagraph(Door& door);  // centred, the line end, one empty line

// Colour argument that leaves the current colour as it is.
constexpr int kSameColour = 0;

// Convenience forms: set `colour` (unless kSameColour), append `text` to
// outputText, then print with the routine or host operation named.
void write(Door& door, int colour, std::string_view text);
void printLine(Door& door, int colour, std::string_view text);
void printParagraph(Door& door, int colour, std::string_view text);
void printCentredLine(Door& door, int colour, std::string_view text);
void printCentredParagraph(Door& door, int colour, std::string_view text);
// Leaves `text` pending in outputText in `colour`, for the next print.
void leavePending(Door& door, int colour, std::string_view text);

// The caller's colour switch: 1 becomes 0 and 0 becomes 1; any other value
// stays.
void toggleColour(DoorSession& session);

// base − length / 2, with a half rounded down, never below 0. The door's
// hand-centred lines use base 40 (centred on column 40). REQUIRES: length >= 0.
int handIndent(int base, int length);
inline int handIndent(int length) {
  return handIndent(40, length);
}
std::string spaces(int count);

}  // namespace hrmd
