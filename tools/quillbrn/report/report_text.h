// How the builder's messages show what came from outside: a line or field
// of a file, quoted and cut short, and a list of names or values, the first
// few and how many more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hrmd::quillbrn {

// `text` in single quotes, cut to its first `shown` bytes ("..." after a
// cut), with its control characters written out ("\r", "\t", "\x07"): a
// damaged file can neither flood a message nor send its control bytes to
// the sysop's terminal, and two lines that differ only in them do not look
// the same. The C1 controls are written out too, as the bytes 128 to 159
// outside UTF-8 ("\x9b") and as UTF-8 (U+009B as "\xc2\x9b"); any other
// well-formed UTF-8 stays as it is, and so does a byte above 159.
std::string quoted(std::string_view text, size_t shown);

// `name` with its control characters written out as quoted writes them,
// as the builder's messages show a file or member name from outside.
std::string shownName(const std::string& name);

// "A, B, C"; past `shown` items, the first `shown` and ", and 4 more".
std::string listedWithMore(const std::vector<std::string>& items, size_t shown);

}  // namespace hrmd::quillbrn
