// The telephone country codes of the world (ITU-T E.164), as a node list's
// phone numbers begin with them ("49-" for Germany), and the few that
// lists of the 1990s still used (42 for Czechoslovakia, 38 for
// Yugoslavia, 671 for Guam). FidoNet's 000, which stands for an internet
// address, is none, and neither is the area code a list's own country
// writes first when it leaves its country code out ("206-").
#pragma once

#include <string_view>

namespace hrmd::quillbrn {

// Whether `digits` is such a code, as written: "1", "49", "380".
bool isCountryCode(std::string_view digits);

}  // namespace hrmd::quillbrn
