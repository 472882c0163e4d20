// Applies a weekly difference file (NODEDIFF.nnn) to the previous week's
// node list: its first line must be the old list's first line, then A n
// (add the next n lines), C n (copy n lines of the old list) and D n (skip
// n lines of the old list) commands build the new list, whose checksum
// must be the one its own first line states.
#pragma once

#include <string>
#include <string_view>

namespace hrmd::quillbrn {

// The new list: every line ended by CR LF, then Ctrl-Z. Throws BuildError
// saying which check failed, as a sentence naming the line; `oldName` and
// `diffName` only name the files in it.
std::string applyNodeDiff(std::string_view oldList, std::string_view diff,
                          const std::string& oldName, const std::string& diffName);

// The file name of the new list, "NODELIST.003", from the day number its
// first line states ("... Day number 003 : 02616"), else from a
// three-digit extension of the difference file's name; empty when neither
// gives one.
std::string newListName(std::string_view newFirstLine, const std::string& diffName);

}  // namespace hrmd::quillbrn
