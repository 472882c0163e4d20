/*
 * Turns the outcome of a disk or directory read into either the file's bytes or a BuildError
 * worded for the sysop. Each entry point sets a whole-file or head-only limit and hands the
 * FileRead to one shared step, which looks at refusals first, then at the error number, and only
 * then gives up the bytes. The if-present variants take out ENOENT before that step, so a missing
 * file is an empty optional while other failures still throw.
 */
#include "quillbrn/intake/read_file.h"

#include <sys/stat.h>

#include <cstring>

#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"

namespace hrmd::quillbrn {

namespace {

// Must not return: the cases in bytesOf have no break after calling it and would otherwise run on
// into the next refusal's message.
[[noreturn]] void cannotRead(const std::string& path, const std::string& why) {
  throw BuildError("cannot read " + shownName(path) + ": " + why);
}

// What a file that is not a regular one is, for the message refusing it.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Only exact multiples of 1 MB are shown in MB, so the bound is never rounded: 184 << 20 gives
// "184 MB", 1536 gives "1536 bytes".
std::string sizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MB";
  }
  return std::to_string(bytes) + " bytes";
}

// The bytes read, or the failure or refusal said as the sysop reads it.
std::string bytesOf(FileRead read, const std::string& path, size_t largest) {
  switch (read.refused) {
    case FileRead::Refused::kLink:
      cannotRead(path, "it is a symbolic link, not a regular file");
    case FileRead::Refused::kNotRegular:
      cannotRead(path,
                 std::string("it is ") + kindOf(read.opened.st_mode) + ", not a regular file");
    case FileRead::Refused::kTooLarge:
      throw BuildError(shownName(path) + " is larger than " + sizeText(largest) +
                       ", which no node list or difference file is; it is not read");
    case FileRead::Refused::kNo:
      break;
  }
  if (read.err != 0) cannotRead(path, std::strerror(read.err));
  return std::move(read.bytes);
}

}  // namespace

std::optional<std::string> readFileIfPresent(Disk& disk, const std::string& path, size_t largest,
                                             Links links, struct stat* opened) {
  FileRead read = disk.readFile(path, ReadLimit::whole(largest), links);
  if (read.err == ENOENT) return std::nullopt;
  // Copied out before bytesOf, which takes the read over and may throw, so the caller has the stat
  // even then.
  if (opened != nullptr) *opened = read.opened;
  return bytesOf(std::move(read), path, largest);
}

std::string readFile(Disk& disk, const std::string& path, size_t largest, Links links) {
  return bytesOf(disk.readFile(path, ReadLimit::whole(largest), links), path, largest);
}

std::string readFile(Directory& directory, const std::string& name, size_t largest) {
  return bytesOf(directory.readFile(name, ReadLimit::whole(largest)),
                 (directory.shownPath() / name).string(), largest);
}

std::optional<std::string> readFileIfPresent(Directory& directory, const std::string& name,
                                             size_t largest, struct stat* opened) {
  FileRead read = directory.readFile(name, ReadLimit::whole(largest));
  if (read.err == ENOENT) return std::nullopt;
  if (opened != nullptr) *opened = read.opened;
  return bytesOf(std::move(read), (directory.shownPath() / name).string(), largest);
}

std::string readFileHead(Disk& disk, const std::string& path, size_t head, Links links) {
  // Here the last argument serves only the wording of a too-large refusal; the limit itself is
  // ReadLimit::head.
  return bytesOf(disk.readFile(path, ReadLimit::head(head), links), path, head);
}

}  // namespace hrmd::quillbrn
