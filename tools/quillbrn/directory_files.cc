#include "quillbrn/directory_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "quillbrn/archive_reader.h"
#include "quillbrn/build_error.h"
#include "quillbrn/database_writer.h"
#include "quillbrn/read_file.h"
#include "text/base_name.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// A plain list is classified from this much of its start.
constexpr size_t kHeadBytes = 64 * 1024;

// The first two lines: enough to date and classify a list.
std::string headLines(const std::string& text) {
  size_t end = text.find('\n');
  if (end != std::string::npos) end = text.find('\n', end + 1);
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The record of quillbrn's own lists is small; one larger is not its own.
constexpr size_t kWrittenListsBytes = 1 << 20;

enum class Removal { kRemoved, kNotOurs, kLater };

// Removes `list` only while the file is the one quillbrn wrote: a regular
// file of its size and hash, the same file before and after it is read.
Removal removeIfOurs(const fs::path& path, const WrittenList& list) {
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0)
    return errno == ENOENT ? Removal::kNotOurs : Removal::kLater;
  if (!S_ISREG(before.st_mode) || static_cast<uint64_t>(before.st_size) != list.size) {
    return Removal::kNotOurs;
  }
  std::string bytes;
  try {
    bytes = readFile(path.string(), kMaxListFileBytes, Links::kRefuse);
  } catch (const BuildError&) {
    return Removal::kLater;
  }
  if (contentHash(bytes) != list.hash) return Removal::kNotOurs;
  struct stat after {};
  if (::lstat(path.c_str(), &after) != 0 || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino || after.st_size != before.st_size) {
    return Removal::kLater;
  }
  return ::unlink(path.c_str()) == 0 ? Removal::kRemoved : Removal::kLater;
}

}  // namespace

std::vector<std::string> keepNewestWrittenLists(const std::string& directory,
                                                const std::vector<WrittenList>& written,
                                                size_t keep, const std::set<std::string>& kept) {
  const fs::path recordPath = fs::path(directory) / kWrittenListsName;
  std::optional<std::string> text =
      readFileIfPresent(recordPath.string(), kWrittenListsBytes, Links::kRefuse);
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
    switch (removeIfOurs(path, lists[i])) {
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
    if (newText != text) writeFileAtomically(recordPath, newText);
  }
  return removed;
}

ChainInput chainInputFrom(const std::string& path, std::string bytes) {
  ListFile file = listFileFrom(path, std::move(bytes));
  ChainInput input{path, file.name(), file.innerName(), std::move(file.contents), true};
  if (!isDifference(input.text)) {
    input.text = headLines(input.text);
    input.whole = false;
  }
  return input;
}

std::vector<std::string> DirectoryFiles::paths() const {
  std::error_code ec;
  if (!fs::is_directory(directory_, ec)) {
    throw BuildError("cannot read " + directory_ + ": " +
                     (ec ? ec.message() : std::string("it is not a directory")));
  }
  // Whatever bears such a name is looked at, so a FIFO, a device or a link
  // there is refused by name when it is read rather than passed over.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_, ec)) {
    std::string name = entry.path().filename().string();
    if (isListMemberName(name)) names.push_back(name);
  }
  if (ec) throw BuildError("cannot read " + directory_ + ": " + ec.message());
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back((fs::path(directory_) / name).string());
  return paths;
}

// A small plain file is read whole at once; a large plain list only as far
// as its first lines; an archive, or a large difference file, whole. No
// link is followed: the directory is the file echo's, not the sysop's.
ChainInput DirectoryFiles::read(const std::string& path) const {
  std::string head = readFileHead(path, kHeadBytes, Links::kRefuse);
  if (!looksPacked(head)) {
    const std::string name(baseName(path));
    if (head.size() < kHeadBytes) {
      return ChainInput{path, shownName(path), name, std::move(head), true};
    }
    if (!isDifference(head)) return ChainInput{path, shownName(path), name, headLines(head), false};
  }
  return chainInputFrom(path, readFile(path, kMaxListFileBytes, Links::kRefuse));
}

std::string DirectoryFiles::readWhole(const ChainInput& input) const {
  return readListFile(input.path, Links::kRefuse).contents;
}

}  // namespace hrmd::quillbrn
