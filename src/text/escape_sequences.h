// The terminal's escape sequences in a text the door sends, taken out for a
// caller whose terminal would show them as garbage.
#pragma once

#include <string>
#include <string_view>

namespace hrmd {

// `text` without its escape sequences: ESC [ up to its final byte (0x40 to
// 0x7e), or ESC and the one character after it. A sequence cut off at the
// end goes too.
std::string withoutEscapes(std::string_view text);

}  // namespace hrmd
