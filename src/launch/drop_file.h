// The drop files BBSes write for a door: DOOR32.SYS, DOOR.SYS and
// DORINFO*.DEF, with the quirks real BBSes have (LF or CR LF line ends,
// 12 or 13 DORINFO lines, upper-cased text, WWIV's whole sysop name on
// DORINFO line 2 with line 3 blank).
//
// clang-format off
// | file         | caller         | BBS name | sysop first / last   | minutes | ANSI        | lines |
// | DORINFO*.DEF | 7 and 8 joined | 1        | 2 / 3                | 12      | 10 (0 = no) | 12    |
// | DOOR.SYS     | 10             | -        | 35, split at a space | 19      | 20 (GR)     | 20    |
// | DOOR32.SYS   | 6              | -        | -                    | 9       | 10 (0 = no) | 10    |
// clang-format on
//
// DOOR32.SYS line 1 is the connection type; when it is 2 (telnet) line 2 is
// the socket. DOOR.SYS files shorter than 35 lines lack the sysop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hrmd {

enum class DropFileKind { kDoor32, kDoorSys, kDorinfo };

// What a drop file gave; a value the file lacks (or leaves empty) is unset.
// Control characters are removed from every text, and leading and trailing
// blanks.
struct DropFileValues {
  std::optional<std::string> callerName;
  std::optional<std::string> bbsName;
  std::optional<std::string> sysopFirstName;
  std::optional<std::string> sysopLastName;
  std::optional<int> minutesLeft;
  std::optional<bool> ansi;
  int socket = -1;  // DOOR32.SYS with line 1 = 2: the socket of line 2
};

// The kind of drop file by its file name, in any case; nullopt for a name
// that is none of the three.
std::optional<DropFileKind> dropFileKind(std::string_view path);

// Reads the file's text; false with `problem` saying what is wrong (in a
// few words, without the file name) when the lines the door uses are not
// all there or a number is not a number.
bool parseDropFile(DropFileKind kind, std::string_view text, DropFileValues& values,
                   std::string& problem);

// Reads the drop file at `path`: false with `error`, one line naming the
// file and what is wrong, when it is missing, unreadable, not a drop file
// or short of lines.
bool readDropFile(const std::string& path, DropFileValues& values, std::string& error);

}  // namespace hrmd
