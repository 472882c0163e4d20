#include "quillbrn/build_record.h"

#include <vector>

#include "quillbrn/node_list_checksum.h"

namespace hrmd::quillbrn {

namespace {

constexpr std::string_view kNameLine = "list: ";

std::string filtersText(const EntryFilters& filters) {
  std::string text;
  auto add = [&](const char* option, const std::string& value) {
    if (!text.empty()) text += ' ';
    text += std::string(option) + " " + value;
  };
  for (int zone : filters.zones) add("--zone", std::to_string(zone));
  for (int region : filters.regions) add("--region", std::to_string(region));
  for (int net : filters.nets) add("--net", std::to_string(net));
  for (const std::string& code : filters.countryCodes) add("--country", code);
  return text.empty() ? "none" : text;
}

// The record's lines less the one naming the list.
std::vector<std::string_view> comparedLines(std::string_view record) {
  std::vector<std::string_view> lines;
  while (!record.empty()) {
    size_t end = record.find('\n');
    std::string_view line = record.substr(0, end);
    if (line.substr(0, kNameLine.size()) != kNameLine) lines.push_back(line);
    if (end == std::string_view::npos) break;
    record.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string buildRecord(const std::string& listName, std::string_view listText,
                        const EntryFilters& filters) {
  ChecksumCheck check = checkNodeList(listText);
  return "quillbrn built this database; the door does not read this file\n" +
         std::string(kNameLine) + listName + "\n" + "first line: " + check.firstLine + "\n" +
         "checksum: " + checksumText(check.computed) + "\n" + "filters: " + filtersText(filters) +
         "\n";
}

bool sameBuild(std::string_view recorded, std::string_view current) {
  return comparedLines(recorded) == comparedLines(current);
}

}  // namespace hrmd::quillbrn
