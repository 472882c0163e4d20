#include "quillbrn/database/kept_lists.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "quillbrn/database/database_writer.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// The record of quillbrn's own lists is small; one larger is not its own.
constexpr size_t kWrittenListsBytes = 1 << 20;

enum class Removal { kRemoved, kNotOurs, kLater };

// Removes `list` only while the file is the one quillbrn wrote: a regular
// file of its size and hash, the same file before and after it is read.
Removal removeIfOurs(Disk& disk, const fs::path& path, const WrittenList& list) {
  struct stat before {};
  if (disk.lstat(path.c_str(), &before) != 0)
    return errno == ENOENT ? Removal::kNotOurs : Removal::kLater;
  if (!S_ISREG(before.st_mode) || static_cast<uint64_t>(before.st_size) != list.size) {
    return Removal::kNotOurs;
  }
  std::string bytes;
  try {
    bytes = readFile(disk, path.string(), kMaxListFileBytes, Links::kRefuse);
  } catch (const BuildError&) {
    return Removal::kLater;
  }
  if (contentHash(bytes) != list.hash) return Removal::kNotOurs;
  struct stat after {};
  if (disk.lstat(path.c_str(), &after) != 0 || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino || after.st_size != before.st_size) {
    return Removal::kLater;
  }
  return disk.unlink(path.c_str()) == 0 ? Removal::kRemoved : Removal::kLater;
}

}  // namespace

std::vector<std::string> keepNewestWrittenLists(Disk& disk, const std::string& directory,
                                                const std::vector<WrittenList>& written,
                                                size_t keep, const std::set<std::string>& kept) {
  const fs::path recordPath = fs::path(directory) / kWrittenListsName;
  std::optional<std::string> text =
      readFileIfPresent(disk, recordPath.string(), kWrittenListsBytes, Links::kRefuse);
  std::vector<WrittenList> lists = readWrittenLists(text.value_or(""));
  for (const WrittenList& list : written) {
    std::erase_if(lists, [&](const WrittenList& old) { return old.name == list.name; });
    lists.push_back(list);
  }
  std::stable_sort(lists.begin(), lists.end(), [](const WrittenList& a, const WrittenList& b) {
    return a.day != b.day ? a.day > b.day : a.name > b.name;
  });
  std::vector<std::string> removed;
  std::vector<WrittenList> still;
  for (size_t i = 0; i < lists.size(); ++i) {
    const fs::path path = fs::path(directory) / lists[i].name;
    if (i < keep || kept.count(lists[i].name)) {
      still.push_back(lists[i]);
      continue;
    }
    switch (removeIfOurs(disk, path, lists[i])) {
      case Removal::kRemoved:
        removed.push_back(path.string());
        break;
      case Removal::kNotOurs:
        break;
      case Removal::kLater:
        still.push_back(lists[i]);
        break;
    }
  }
  if (text || !still.empty()) {
    const std::string newText = writtenListsText(still);
    if (newText != text) writeFileAtomically(disk, recordPath, newText);
  }
  return removed;
}

}  // namespace hrmd::quillbrn
