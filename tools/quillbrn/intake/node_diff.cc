#include "quillbrn/intake/node_diff.h"

#include <filesystem>
#include <vector>

#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "text/decimal_number.h"

namespace hrmd::quillbrn {

namespace {

// Lines are cut short in messages so a damaged file cannot flood them.
constexpr size_t kLineShown = 100;

// A line that still ends in CR once its CR LF is taken off came from a file
// whose line ends were converted twice.
std::string lineEndNote(std::string_view line, const std::string& name) {
  if (line.empty() || line.back() != '\r') return "";
  return " (the lines of " + name + " end in CR CR LF)";
}

bool readCount(std::string_view text, long& count) {
  count = readDecimal(text, 999'999'999).value_or(0);
  return count > 0;
}

bool isThreeDigits(std::string_view text) {
  return text.size() == 3 && allDigits(text);
}

}  // namespace

std::string applyNodeDiff(std::string_view oldList, std::string_view diff,
                          const std::string& oldName, const std::string& diffName) {
  std::vector<std::string_view> edits = splitListLines(diff);
  if (edits.empty()) {
    throw BuildError(diffName + " is empty");
  }
  // The old list is read line by line as the commands go, and the new one
  // written into one buffer as they go: a list of megabytes is neither
  // split into a vector of lines nor grown.
  ListLines old(oldList);
  std::string_view oldFirst;
  const bool oldEmpty = !ListLines(oldList).next(oldFirst);
  if (oldEmpty || oldFirst != edits[0]) {
    throw BuildError("first line check failed: " + diffName + " is for " +
                     quoted(edits[0], kLineShown) + " but " + oldName + " begins " +
                     (oldEmpty ? std::string("with nothing") : quoted(oldFirst, kLineShown)) +
                     lineEndNote(edits[0], diffName) +
                     (oldEmpty ? "" : lineEndNote(oldFirst, oldName)));
  }
  std::string text;
  // Room for every line of both files, and for the CR that each line of a
  // list with LF line ends gains (its lines are longer than eight bytes).
  text.reserve(oldList.size() + oldList.size() / 8 + 2 * diff.size() + 16);
  size_t lines = 0;  // of the new list
  size_t from = 0;   // lines of the old list read
  for (size_t i = 1; i < edits.size(); ++i) {
    std::string_view command = edits[i];
    const std::string where = diffName + " line " + std::to_string(i + 1);
    long count = 0;
    if (command.empty() || (command[0] != 'A' && command[0] != 'C' && command[0] != 'D') ||
        !readCount(command.substr(1), count)) {
      throw BuildError(where + " is not an A, C or D command: " + quoted(command, kLineShown));
    }
    size_t n = static_cast<size_t>(count);
    if (command[0] == 'A') {
      if (n > edits.size() - i - 1) {
        throw BuildError(where + ": " + std::string(command) + " adds more lines than " + diffName +
                         " has after it");
      }
      for (size_t a = i + 1; a <= i + n; ++a) {
        text.append(edits[a]);
        text.append("\r\n");
      }
      lines += n;
      i += n;
      continue;
    }
    for (size_t got = 0; got < n; ++got) {
      std::string_view line;
      if (!old.next(line)) {
        throw BuildError(where + ": " + std::string(command) + " runs past the end of " + oldName +
                         " (" + std::to_string(got) + " lines left of " +
                         std::to_string(from + got) + ")");
      }
      if (command[0] == 'C') {
        text.append(line);
        text.append("\r\n");
        ++lines;
      }
    }
    from += n;
  }
  if (lines == 0) {
    throw BuildError(diffName + " leaves an empty list");
  }
  text.push_back('\x1a');
  ChecksumCheck check = checkNodeList(text);
  if (!check.stated) {
    throw BuildError("checksum check failed: the new list's first line states no checksum: " +
                     quoted(check.firstLine, kLineShown));
  }
  if (!check.matches()) {
    throw BuildError("checksum check failed: the new list's first line states " +
                     checksumText(*check.stated) + " but its checksum is " +
                     checksumText(check.computed));
  }
  return text;
}

std::string newListName(std::string_view newFirstLine, const std::string& diffName) {
  constexpr std::string_view kDayNumber = "Day number ";
  size_t at = newFirstLine.find(kDayNumber);
  if (at != std::string_view::npos) {
    std::string_view day = newFirstLine.substr(at + kDayNumber.size(), 3);
    if (isThreeDigits(day)) return "NODELIST." + std::string(day);
  }
  std::string extension = std::filesystem::path(diffName).extension().string();
  if (extension.size() == 4 && isThreeDigits(std::string_view(extension).substr(1))) {
    return "NODELIST" + extension;
  }
  return "";
}

}  // namespace hrmd::quillbrn
