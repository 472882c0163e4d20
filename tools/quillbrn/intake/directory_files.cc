#include "quillbrn/intake/directory_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/intake/list_recognition.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "text/base_name.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// A plain list is classified from this much of its start.
constexpr size_t kHeadBytes = 64 * 1024;

ChainInput notAList(const std::string& path) {
  ChainInput input{path, shownName(path), std::string(baseName(path)), "", true};
  input.isList = false;
  return input;
}

// The first two lines: enough to date and classify a list.
std::string headLines(const std::string& text) {
  size_t end = text.find('\n');
  if (end != std::string::npos) end = text.find('\n', end + 1);
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

}  // namespace

ChainInput chainInputFrom(const std::string& path, std::string bytes) {
  // A file named like a list that holds none is told of; an archive of
  // another name may be anyone's.
  std::optional<ListFile> found = isListMemberName(path) ? listFileFrom(path, std::move(bytes))
                                                         : listFileIn(path, std::move(bytes));
  if (!found || !isListOrDifference(found->innerName(), found->contents)) return notAList(path);
  ListFile& file = *found;
  ChainInput input{path, file.name(), file.innerName(), std::move(file.contents), true};
  if (!isDifference(input.text)) {
    input.text = headLines(input.text);
    input.whole = false;
  }
  return input;
}

std::vector<std::string> DirectoryFiles::paths() const {
  auto cannotRead = [&](const std::string& why) {
    return BuildError("cannot read " + directory_ + ": " + why);
  };
  struct stat st {};
  if (const int err = disk_.status(directory_, Links::kFollow, st); err != 0)
    throw cannotRead(std::strerror(err));
  if (!S_ISDIR(st.st_mode)) throw cannotRead("it is not a directory");
  // Whatever bears a list's name is looked at, so a FIFO, a device or a
  // link there is refused by name when it is read rather than passed over.
  // Of the other names, only plain files may be lists; a hidden one is
  // none (quillbrn's own temporary files are hidden).
  std::vector<std::string> all;
  if (const int err = disk_.list(directory_, all); err != 0) throw cannotRead(std::strerror(err));
  std::vector<std::string> names;
  for (std::string& name : all) {
    struct stat file {};
    if (isListMemberName(name) ||
        (name[0] != '.' && disk_.status(fs::path(directory_) / name, Links::kRefuse, file) == 0 &&
         S_ISREG(file.st_mode))) {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back((fs::path(directory_) / name).string());
  return paths;
}

// A small plain file is read whole at once; a large plain list only as far
// as its first lines; an archive, or a large difference file, whole. No
// link is followed: the directory is the file echo's, not the sysop's.
ChainInput DirectoryFiles::read(const std::string& path) const {
  std::string head = readFileHead(disk_, path, kHeadBytes, Links::kRefuse);
  const std::string name(baseName(path));
  const bool named = isListMemberName(name);
  if (!looksPacked(head)) {
    if (!named && !isListOrDifference(name, head)) return notAList(path);
    if (head.size() < kHeadBytes) {
      return ChainInput{path, shownName(path), name, std::move(head), true};
    }
    if (!isDifference(head)) return ChainInput{path, shownName(path), name, headLines(head), false};
  } else if (!named) {
    // An archive larger than any list's is some other file echo's, and
    // not read.
    struct stat st {};
    if (disk_.status(path, Links::kRefuse, st) == 0 &&
        static_cast<uint64_t>(st.st_size) > kMaxListFileBytes) {
      return notAList(path);
    }
  }
  return chainInputFrom(path, readFile(disk_, path, kMaxListFileBytes, Links::kRefuse));
}

std::string DirectoryFiles::readWhole(const ChainInput& input) const {
  return readListFile(disk_, input.path, Links::kRefuse).contents;
}

}  // namespace hrmd::quillbrn
