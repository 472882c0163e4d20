#include "launch/drop_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "text/base_name.h"
#include "text/case_folding.h"
#include "text/control_characters.h"

namespace hrmd {

namespace {

// Real drop files are a few hundred bytes; anything this big is not one.
constexpr size_t kLargestDropFile = 64 * 1024;

struct Layout {
  DropFileKind kind;
  const char* name;
  size_t linesNeeded;
};

constexpr Layout kLayouts[] = {
    {DropFileKind::kDoor32, "DOOR32.SYS", 10},
    {DropFileKind::kDoorSys, "DOOR.SYS", 20},
    {DropFileKind::kDorinfo, "DORINFO*.DEF", 12},
};

const Layout& layoutOf(DropFileKind kind) {
  for (const Layout& layout : kLayouts) {
    if (layout.kind == kind) return layout;
  }
  return kLayouts[0];
}

// LF, CR LF, and a lone CR all end a line; a last line without an end
// still counts.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::optional<std::string> textValue(std::string_view raw) {
  std::string text = cleanText(raw);
  if (text.empty()) return std::nullopt;
  return text;
}

// A whole number, perhaps signed; very large ones are cut to what fits.
std::optional<long> numberValue(std::string_view raw) {
  const std::string text = cleanText(raw);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = std::min(value * 10 + (text[i] - '0'), 1000000L);
  }
  return negative ? -value : value;
}

void splitName(const std::string& whole, DropFileValues& values) {
  const size_t space = whole.find(' ');
  if (space == std::string::npos) {
    values.sysopFirstName = whole;
    return;
  }
  values.sysopFirstName = whole.substr(0, space);
  values.sysopLastName = textValue(whole.substr(space + 1));
}

bool numberLine(const std::vector<std::string>& lines, size_t lineNumber, const char* what,
                long& value, std::string& problem) {
  const std::optional<long> number = numberValue(lines[lineNumber - 1]);
  if (!number) {
    problem = "line " + std::to_string(lineNumber) + " (" + what + ") is not a number: \"" +
              cleanText(lines[lineNumber - 1]) + "\"";
    return false;
  }
  value = *number;
  return true;
}

int minutesFrom(long value) {
  return static_cast<int>(std::clamp(value, -32768L, 32767L));
}

bool parseDoor32(const std::vector<std::string>& lines, DropFileValues& values,
                 std::string& problem) {
  long commType = 0, minutes = 0, emulation = 0;
  if (!numberLine(lines, 1, "connection type", commType, problem)) return false;
  if (commType == 2) {
    const std::optional<long> socket = numberValue(lines[1]);
    if (socket && *socket >= 0 && *socket < 65536) values.socket = static_cast<int>(*socket);
  }
  values.callerName = textValue(lines[5]);
  if (!numberLine(lines, 9, "minutes left", minutes, problem)) return false;
  if (!numberLine(lines, 10, "emulation", emulation, problem)) return false;
  values.minutesLeft = minutesFrom(minutes);
  values.ansi = emulation != 0;
  return true;
}

bool parseDoorSys(const std::vector<std::string>& lines, DropFileValues& values,
                  std::string& problem) {
  long minutes = 0;
  values.callerName = textValue(lines[9]);
  if (!numberLine(lines, 19, "minutes left", minutes, problem)) return false;
  values.minutesLeft = minutesFrom(minutes);
  std::string graphics = cleanText(lines[19]);
  std::transform(graphics.begin(), graphics.end(), graphics.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  values.ansi = graphics == "GR";
  if (lines.size() >= 35) {
    if (std::optional<std::string> sysop = textValue(lines[34])) splitName(*sysop, values);
  }
  return true;
}

bool parseDorinfo(const std::vector<std::string>& lines, DropFileValues& values,
                  std::string& problem) {
  long graphics = 0, minutes = 0;
  values.bbsName = textValue(lines[0]);
  const std::optional<std::string> first = textValue(lines[1]);
  const std::optional<std::string> last = textValue(lines[2]);
  if (first && !last) {
    // WWIV writes the sysop's whole name on line 2 and leaves line 3 blank.
    splitName(*first, values);
  } else {
    values.sysopFirstName = first;
    values.sysopLastName = last;
  }
  const std::string caller = cleanText(cleanText(lines[6]) + " " + cleanText(lines[7]));
  values.callerName = textValue(caller);
  if (!numberLine(lines, 10, "graphics", graphics, problem)) return false;
  if (!numberLine(lines, 12, "minutes left", minutes, problem)) return false;
  values.ansi = graphics != 0;
  values.minutesLeft = minutesFrom(minutes);
  return true;
}

bool isNumber(std::string_view line) {
  return numberValue(line).has_value();
}

// "COM1:", "com0:": the port DOOR.SYS names on its first line.
bool isComPort(std::string_view line) {
  const std::string text = foldUpper(cleanText(line));
  if (text.size() < 5 || !text.starts_with("COM") || !text.ends_with(":")) return false;
  return std::all_of(text.begin() + 3, text.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

// The kind of drop file the lines look like, whatever the file's name says;
// nullopt when they look like none. DOOR32.SYS is a few lines opening with
// its connection type (0, 1 or 2); DORINFO*.DEF is 12 or 13, the graphics
// and the minutes left numbers; DOOR.SYS is 20 to 60 opening with its port
// (COM0:) or with a baud rate on line 2.
std::optional<DropFileKind> kindItLooksLike(const std::vector<std::string>& lines) {
  const size_t count = lines.size();
  if (count >= 10 && count <= 13) {
    const std::string first = cleanText(lines[0]);
    if ((first == "0" || first == "1" || first == "2") && isNumber(lines[8])) {
      return DropFileKind::kDoor32;
    }
  }
  if ((count == 12 || count == 13) && !isNumber(lines[0]) && isNumber(lines[9]) &&
      isNumber(lines[11])) {
    return DropFileKind::kDorinfo;
  }
  if (count >= 20 && count <= 60 && (isComPort(lines[0]) || isNumber(lines[1]))) {
    return DropFileKind::kDoorSys;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DropFileKind> dropFileKind(std::string_view path) {
  const std::string name = foldUpper(baseName(path));
  if (name == "DOOR32.SYS") return DropFileKind::kDoor32;
  if (name == "DOOR.SYS") return DropFileKind::kDoorSys;
  if (name.size() >= 11 && name.starts_with("DORINFO") && name.ends_with(".DEF")) {
    return DropFileKind::kDorinfo;
  }
  return std::nullopt;
}

bool parseDropFile(DropFileKind kind, std::string_view text, DropFileValues& values,
                   std::string& problem) {
  const std::vector<std::string> lines = splitLines(text);
  const Layout& layout = layoutOf(kind);
  bool read = false;
  if (lines.size() < layout.linesNeeded) {
    problem = "has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
              ", and a " + layout.name + " file needs at least " +
              std::to_string(layout.linesNeeded);
  } else {
    values = DropFileValues{};
    switch (kind) {
      case DropFileKind::kDoor32:
        read = parseDoor32(lines, values, problem);
        break;
      case DropFileKind::kDoorSys:
        read = parseDoorSys(lines, values, problem);
        break;
      case DropFileKind::kDorinfo:
        read = parseDorinfo(lines, values, problem);
        break;
    }
  }
  // Only a file that cannot be read as its name says is judged by its
  // shape, so every file read before is read as it was.
  if (!read) {
    const std::optional<DropFileKind> looks = kindItLooksLike(lines);
    if (looks && *looks != kind) {
      const char* other = layoutOf(*looks).name;
      problem += std::string("; it looks like a ") + other + ": make the BBS write a " +
                 layout.name + " (its drop file type: SCFG's \"BBS Drop File Type\", ENiGMA's " +
                 "dropFileType) or name the " + other + " it writes with -D";
    }
  }
  return read;
}

// BBSes differ in the case they write a drop file's name in (DOOR32.SYS,
// door32.sys), and sysops copy the name from another BBS's manual. When
// `path` itself is missing, the one file of its directory whose name matches
// in any case is read instead; with none, `path` stands. Two or more that
// match leave `path` standing and are named in `others`: the door will not
// guess between them.
std::string pathInAnyCase(const std::string& path, std::vector<std::string>& others) {
  namespace fs = std::filesystem;
  std::error_code failed;
  if (fs::exists(path, failed) || failed) return path;
  const fs::path wanted(path);
  const fs::path dir = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const std::string name = foldUpper(wanted.filename().string());
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, failed)) {
    if (foldUpper(entry.path().filename().string()) == name) found.push_back(entry.path().string());
  }
  if (found.size() == 1) return found[0];
  if (found.size() > 1) {
    std::sort(found.begin(), found.end());
    others = found;
  }
  return path;
}

bool readDropFile(const std::string& named, DropFileValues& values, std::string& error) {
  std::vector<std::string> sameInOtherCase;
  const std::string path = pathInAnyCase(named, sameInOtherCase);
  if (!sameInOtherCase.empty()) {
    error = "drop file " + path + ": not there, and " + std::to_string(sameInOtherCase.size()) +
            " files match its name in different case (";
    for (size_t i = 0; i < sameInOtherCase.size(); ++i) {
      error += (i > 0 ? ", " : "") + std::filesystem::path(sameInOtherCase[i]).filename().string();
    }
    error += "); name the one to read";
    return false;
  }
  const std::string prefix = "drop file " + path + ": ";
  const std::optional<DropFileKind> kind = dropFileKind(path);
  if (!kind) {
    error = prefix + "not a name the door reads (DOOR32.SYS, DOOR.SYS or DORINFO*.DEF)";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = prefix + "cannot open it (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = prefix + "not a plain file";
    return false;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      error = prefix + "cannot read it (" + std::strerror(err) + ")";
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kLargestDropFile) {
      close(fd);
      error = prefix + "too large to be a drop file";
      return false;
    }
  }
  close(fd);
  std::string problem;
  if (!parseDropFile(*kind, text, values, problem)) {
    error = prefix + problem;
    return false;
  }
  return true;
}

}  // namespace hrmd
