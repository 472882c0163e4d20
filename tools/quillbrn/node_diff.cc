#include "quillbrn/node_diff.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "quillbrn/node_list_checksum.h"
#include "quillbrn/node_list_reader.h"

namespace hrmd::quillbrn {

namespace {

// Lines are cut short in messages so a damaged file cannot flood them, and
// their control characters are written out ("\r", "\x07"), so two lines
// that differ only in them do not look the same.
std::string shown(std::string_view line) {
  constexpr size_t kShown = 100;
  std::string text;
  for (char c : line.substr(0, kShown)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else if (byte < 32 || byte == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  if (line.size() > kShown) text += "...";
  return "'" + text + "'";
}

// A line that still ends in CR once its CR LF is taken off came from a file
// whose line ends were converted twice.
std::string lineEndNote(std::string_view line, const std::string& name) {
  if (line.empty() || line.back() != '\r') return "";
  return " (the lines of " + name + " end in CR CR LF)";
}

bool readCount(std::string_view text, long& count) {
  if (text.empty() || text.size() > 9) return false;
  count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + (c - '0');
  }
  return count > 0;
}

bool isThreeDigits(std::string_view text) {
  return text.size() == 3 && std::isdigit(static_cast<unsigned char>(text[0])) &&
         std::isdigit(static_cast<unsigned char>(text[1])) &&
         std::isdigit(static_cast<unsigned char>(text[2]));
}

}  // namespace

DiffOutcome applyNodeDiff(std::string_view oldList, std::string_view diff,
                          const std::string& oldName, const std::string& diffName) {
  DiffOutcome outcome;
  std::vector<std::string_view> old = splitListLines(oldList);
  std::vector<std::string_view> edits = splitListLines(diff);
  if (edits.empty()) {
    outcome.failure = diffName + " is empty";
    return outcome;
  }
  if (old.empty() || old[0] != edits[0]) {
    outcome.failure =
        "first line check failed: " + diffName + " is for " + shown(edits[0]) + " but " + oldName +
        " begins " + (old.empty() ? std::string("with nothing") : shown(old[0])) +
        lineEndNote(edits[0], diffName) + (old.empty() ? "" : lineEndNote(old[0], oldName));
    return outcome;
  }
  std::vector<std::string_view> result;
  size_t from = 0;  // the next line of the old list
  for (size_t i = 1; i < edits.size(); ++i) {
    std::string_view command = edits[i];
    const std::string where = diffName + " line " + std::to_string(i + 1);
    long count = 0;
    if (command.empty() || (command[0] != 'A' && command[0] != 'C' && command[0] != 'D') ||
        !readCount(command.substr(1), count)) {
      outcome.failure = where + " is not an A, C or D command: " + shown(command);
      return outcome;
    }
    size_t n = static_cast<size_t>(count);
    if (command[0] == 'A') {
      if (n > edits.size() - i - 1) {
        outcome.failure = where + ": " + std::string(command) + " adds more lines than " +
                          diffName + " has after it";
        return outcome;
      }
      result.insert(result.end(), edits.begin() + static_cast<long>(i) + 1,
                    edits.begin() + static_cast<long>(i + 1 + n));
      i += n;
      continue;
    }
    if (n > old.size() - from) {
      outcome.failure = where + ": " + std::string(command) + " runs past the end of " + oldName +
                        " (" + std::to_string(old.size() - from) + " lines left of " +
                        std::to_string(old.size()) + ")";
      return outcome;
    }
    if (command[0] == 'C') {
      result.insert(result.end(), old.begin() + static_cast<long>(from),
                    old.begin() + static_cast<long>(from + n));
    }
    from += n;
  }
  if (result.empty()) {
    outcome.failure = diffName + " leaves an empty list";
    return outcome;
  }
  std::string text;
  for (std::string_view line : result) {
    text.append(line);
    text.append("\r\n");
  }
  text.push_back('\x1a');
  ChecksumCheck check = checkNodeList(text);
  if (!check.stated) {
    outcome.failure = "checksum check failed: the new list's first line states no checksum: " +
                      shown(check.firstLine);
    return outcome;
  }
  if (!check.matches()) {
    outcome.failure = "checksum check failed: the new list's first line states " +
                      checksumText(*check.stated) + " but its checksum is " +
                      checksumText(check.computed);
    return outcome;
  }
  outcome.ok = true;
  outcome.newList = std::move(text);
  return outcome;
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
