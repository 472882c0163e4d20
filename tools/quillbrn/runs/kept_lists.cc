#include "quillbrn/runs/kept_lists.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// The record of quillbrn's own lists is small; one larger is not its own.
constexpr size_t kWrittenListsBytes = 1 << 20;

enum class Removal { kRemoved, kNotOurs, kLater };

bool isTheFileWritten(const struct stat& st, const WrittenList& list) {
  return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == list.size &&
         fileIdentity(st) == *list.file;
}

// Removes `list` only while the file is the one quillbrn wrote: the
// regular file it wrote, of its size, modification time and hash, the
// same file before and after it is read. A list recorded without its file
// is never removed.
Removal removeIfOurs(Directory& directory, const WrittenList& list) {
  if (!list.file) return Removal::kNotOurs;
  struct stat before {};
  if (const int err = directory.statusOf(list.name, before); err != 0)
    return err == ENOENT ? Removal::kNotOurs : Removal::kLater;
  if (!isTheFileWritten(before, list)) return Removal::kNotOurs;
  std::string bytes;
  try {
    bytes = readFile(directory, list.name, kMaxListFileBytes);
  } catch (const BuildError&) {
    return Removal::kLater;
  }
  if (contentHash(bytes) != list.hash) return Removal::kNotOurs;
  struct stat after {};
  if (directory.statusOf(list.name, after) != 0 || !isTheFileWritten(after, list)) {
    return Removal::kLater;
  }
  return directory.remove(list.name) == 0 ? Removal::kRemoved : Removal::kLater;
}

// Why a record read from `opened` is not quillbrn's own; empty when it is.
// In a directory the tosser's group shares, another user could otherwise
// name the sysop's files in it for this run to remove, which he could not
// remove himself.
std::string distrust(const fs::path& path, const struct stat& opened) {
  std::string why;
  if (opened.st_uid != ::geteuid()) {
    why = "it belongs to user " + std::to_string(opened.st_uid);
  } else if ((opened.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(opened.st_mode & 07777));
    why = std::string("users other than its owner can write to it (mode ") + mode + ")";
  } else {
    return "";
  }
  return path.string() + " is not quillbrn's own: " + why +
         "; quillbrn removes no list on its word and leaves it as it is (remove it, and the "
         "next run starts a record of its own)";
}

}  // namespace

FileIdentity fileIdentity(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

KeptLists keepNewestWrittenLists(Disk& disk, const std::string& directory,
                                 const std::vector<WrittenList>& written, size_t keep,
                                 const std::set<std::string>& kept) {
  KeptLists result;
  const fs::path recordPath = fs::path(directory) / kWrittenListsName;
  // The directory is opened once: every list looked at, read and removed
  // is a name in it, however another user who shares it changes its path.
  std::unique_ptr<Directory> folder;
  if (const int err = disk.openDirectory(directory, Links::kFollow, folder); err != 0)
    throw BuildError("cannot read " + directory + ": " + std::strerror(err));
  struct stat opened {};
  std::optional<std::string> text =
      readFileIfPresent(*folder, kWrittenListsName, kWrittenListsBytes, &opened);
  if (text) {
    result.distrusted = distrust(recordPath, opened);
    if (!result.distrusted.empty()) return result;
  }
  std::vector<WrittenList> lists = readWrittenLists(text.value_or(""));
  for (const WrittenList& list : written) {
    std::erase_if(lists, [&](const WrittenList& old) { return old.name == list.name; });
    lists.push_back(list);
  }
  // A file that is gone holds no place among the newest.
  std::erase_if(lists, [&](const WrittenList& list) {
    struct stat st {};
    return folder->statusOf(list.name, st) == ENOENT;
  });
  std::stable_sort(lists.begin(), lists.end(), [](const WrittenList& a, const WrittenList& b) {
    return a.day != b.day ? a.day > b.day : a.name > b.name;
  });
  std::vector<WrittenList> still;
  for (size_t i = 0; i < lists.size(); ++i) {
    const fs::path path = fs::path(directory) / lists[i].name;
    if (i < keep || kept.count(lists[i].name)) {
      still.push_back(lists[i]);
      continue;
    }
    switch (removeIfOurs(*folder, lists[i])) {
      case Removal::kRemoved:
        result.removed.push_back(path.string());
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
    if (newText != text) writeFileAtomically(*folder, kWrittenListsName, newText);
  }
  return result;
}

}  // namespace hrmd::quillbrn
