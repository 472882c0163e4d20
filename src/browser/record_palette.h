// The colours of the record screens, classic and wide alike: one palette,
// so that both screens show a record's parts the same way.
#pragma once

namespace hrmd {

// The headings over the values, and the telnet and status lines' own.
constexpr int kHeadingColour = 1;
// The words between the figures (" of", " min. ") and the prompt's opening.
constexpr int kTextColour = 2;
// The searched key: its field (browser.fieldColours) and its name in the
// prompt.
constexpr int kKeyColour = 5;
// The selection number, the count, the minutes left and the prompt's
// commands.
constexpr int kFigureColour = 6;
// Every other field, the zone and the address's slash, the telnet address,
// the board's status.
constexpr int kPlainColour = 7;

}  // namespace hrmd
