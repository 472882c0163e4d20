#include "quillbrn/runs/build_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "text/decimal_number.h"

namespace hrmd::quillbrn {

namespace {

constexpr std::string_view kNameLine = "list: ";
constexpr std::string_view kFirstLine = "first line: ";
constexpr std::string_view kTitleLine = "title: ";
constexpr std::string_view kFileLine = "file: ";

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

std::vector<std::string_view> recordLines(std::string_view record) {
  std::vector<std::string_view> lines;
  while (!record.empty()) {
    size_t end = record.find('\n');
    lines.push_back(record.substr(0, end));
    if (end == std::string_view::npos) break;
    record.remove_prefix(end + 1);
  }
  return lines;
}

// The record's lines less the one naming the list and the title, which
// follows from the first line (and which older records lack), and the
// files, which are what was built, not what it was built from.
std::vector<std::string_view> comparedLines(std::string_view record) {
  std::vector<std::string_view> lines;
  for (std::string_view line : recordLines(record)) {
    if (!line.starts_with(kNameLine) && !line.starts_with(kTitleLine) &&
        !line.starts_with(kFileLine)) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::string hashText(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool isWrittenListName(std::string_view name) {
  constexpr std::string_view kPrefix = "NODELIST.";
  return name.size() == kPrefix.size() + 3 && name.starts_with(kPrefix) &&
         allDigits(name.substr(kPrefix.size()));
}

template <typename Number>
bool readNumber(std::string_view text, Number& value, int base) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string buildRecord(const std::string& listName, std::string_view listText,
                        const EntryFilters& filters) {
  ChecksumCheck check = checkNodeList(listText);
  return "quillbrn built this database; the door does not read this file\n" +
         std::string(kNameLine) + listName + "\n" + std::string(kFirstLine) + check.firstLine +
         "\n" + std::string(kTitleLine) + listTitle(check.firstLine) + "\n" +
         "checksum: " + checksumText(check.computed) + "\n" + "filters: " + filtersText(filters) +
         "\n";
}

bool sameBuild(std::string_view recorded, std::string_view current) {
  return comparedLines(recorded) == comparedLines(current);
}

std::string fileLines(const std::vector<DatabaseFile>& files) {
  std::vector<WrittenFile> written;
  for (const DatabaseFile& file : files) {
    written.push_back({file.name, file.contents.size(), contentHash(file.contents)});
  }
  return fileLines(written);
}

std::string fileLines(const std::vector<WrittenFile>& files) {
  std::string lines;
  for (const WrittenFile& file : files) {
    lines += std::string(kFileLine) + file.name + " " + std::to_string(file.size) + " " +
             hashText(file.hash) + "\n";
  }
  return lines;
}

bool filesAsRecorded(Disk& disk, const std::filesystem::path& directory, std::string_view record,
                     const Layout& layout) {
  bool dataFileNamed = false;
  for (std::string_view line : recordLines(record)) {
    if (!line.starts_with(kFileLine)) continue;
    line.remove_prefix(kFileLine.size());
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, first);
    size_t size = 0;
    uint64_t hash = 0;
    if (name.empty() || name.find('/') != std::string_view::npos ||
        !readNumber(line.substr(first + 1, second - first - 1), size, 10) ||
        !readNumber(line.substr(second + 1), hash, 16)) {
      return false;
    }
    const FileRead read =
        disk.readFile(directory / std::string(name), ReadLimit::whole(size), Links::kFollow);
    if (read.err != 0 || read.refused != FileRead::Refused::kNo || read.bytes.size() != size ||
        contentHash(read.bytes) != hash) {
      return false;
    }
    dataFileNamed = dataFileNamed || name == layout.dataFileName;
  }
  return dataFileNamed;
}

std::string recordedTitle(std::string_view record) {
  std::string fromFirstLine;
  for (std::string_view line : recordLines(record)) {
    if (line.starts_with(kTitleLine)) return std::string(line.substr(kTitleLine.size()));
    if (line.starts_with(kFirstLine)) fromFirstLine = listTitle(line.substr(kFirstLine.size()));
  }
  return fromFirstLine;
}

uint64_t contentHash(std::string_view bytes) {
  return contentHash(bytes, 0xcbf29ce484222325);
}

uint64_t contentHash(std::string_view bytes, uint64_t before) {
  uint64_t hash = before;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3;
  }
  return hash;
}

std::string writtenListsText(const std::vector<WrittenList>& lists) {
  std::string text =
      "quillbrn wrote these lists here (name, date, size, hash, device, inode, modification "
      "time); it removes only these files, and only while unchanged\n";
  for (const WrittenList& list : lists) {
    text += list.name + " " + std::to_string(list.day) + " " + std::to_string(list.size) + " " +
            hashText(list.hash);
    if (list.file) {
      char nanoseconds[10];
      std::snprintf(nanoseconds, sizeof nanoseconds, "%09lld",
                    static_cast<long long>(list.file->modifiedNanoseconds));
      text += " " + std::to_string(list.file->device) + " " + std::to_string(list.file->inode) +
              " " + std::to_string(list.file->modifiedSeconds) + "." + nanoseconds;
    }
    text += "\n";
  }
  return text;
}

std::vector<WrittenList> readWrittenLists(std::string_view text) {
  std::vector<WrittenList> lists;
  std::vector<std::string_view> lines = recordLines(text);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string_view> fields;
    std::string_view line = lines[i];
    for (size_t space; (space = line.find(' ')) != std::string_view::npos;) {
      fields.push_back(line.substr(0, space));
      line.remove_prefix(space + 1);
    }
    fields.push_back(line);
    WrittenList list;
    if ((fields.size() != 4 && fields.size() != 7) || !isWrittenListName(fields[0]) ||
        fields[3].size() != 16 || !readNumber(fields[1], list.day, 10) ||
        !readNumber(fields[2], list.size, 10) || !readNumber(fields[3], list.hash, 16)) {
      continue;
    }
    if (fields.size() == 7) {
      FileIdentity file;
      const std::string_view modified = fields[6];
      const size_t dot = modified.find('.');
      if (dot == std::string_view::npos || modified.size() - dot - 1 != 9 ||
          !readNumber(fields[4], file.device, 10) || !readNumber(fields[5], file.inode, 10) ||
          !readNumber(modified.substr(0, dot), file.modifiedSeconds, 10) ||
          !readNumber(modified.substr(dot + 1), file.modifiedNanoseconds, 10) ||
          file.modifiedNanoseconds < 0) {
        continue;
      }
      list.file = file;
    }
    list.name = std::string(fields[0]);
    lists.push_back(list);
  }
  return lists;
}

}  // namespace hrmd::quillbrn
