// The telnet line of the record screens, classic and wide alike, with the
// answer the probe last had from the board's address beside it or under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "nodedb/probe_record.h"

namespace hrmd {

// The telnet line's heading: it fills the columns up to the address, under
// "BBS Name"; what goes under the address is indented as far.
inline constexpr std::string_view kTelnetHeading = "Telnet          ";

// What the probe's entry says of the board: "answered 3 Jan 2027" (its last
// try, which it answered), "no answer since 12 Oct 2026" (the last time it
// answered), "never answered"; empty for no entry and for an address the
// probe's rules kept it from trying, of which it knows nothing.
std::string answerText(const std::optional<ProbeEntry>& entry);

// The telnet line for `address` (nothing when empty): the heading up to
// column 17, the address, and `answer` (when not empty) two spaces after
// it when the line then keeps within 79 columns, else on a line of its own
// under the address. The answer's words in the screens' text colour, its
// date in their figure colour.
void drawTelnetLine(Door& door, const std::string& address, const std::string& answer);

}  // namespace hrmd
