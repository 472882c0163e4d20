// Code page 437, the character set of the node list and of DOS-era callers'
// terminals, for callers whose terminal speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace hrmd {

// `text` with every byte above 127 replaced by the UTF-8 form of the code
// page 437 character it stands for; bytes 0 to 127 stay as they are.
std::string cp437ToUtf8(std::string_view text);

// The code page 437 byte of Unicode character `codePoint`: itself below
// 128, the byte that stands for it above; -1 when code page 437 has none.
int cp437FromCodePoint(char32_t codePoint);

}  // namespace hrmd
