#include "quillbrn/disk/safe_writer.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, int err) {
  throw BuildError(what + ": " + std::strerror(err));
}

// Ten characters from the kernel's random source (the names are seen in
// the directory, so no seeded generator is used, whose next names could be
// worked out).
std::string unpredictableSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[10];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot make a temporary name", errno);
    got += static_cast<size_t>(n);
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

constexpr char kTemporaryMark[] = ".quillbrn-";
constexpr size_t kSuffixLength = 10;

// ".NAME.quillbrn-" and ten letters or digits: a name only this program
// makes.
bool isTemporaryName(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  std::string_view suffix = name.substr(mark + std::string_view(kTemporaryMark).size());
  return suffix.size() == kSuffixLength && std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// A new file under an unpredictable name beside `name`, made by this call.
std::unique_ptr<WritableFile> createTemporary(Directory& directory, const std::string& name,
                                              Readers readers, const fs::path& shown,
                                              std::string& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = temporaryName(name);
    std::unique_ptr<WritableFile> file;
    const int err = directory.createFile(temp, readers, file);
    if (err == 0) return file;
    if (err != EEXIST || attempt == 99) fail("cannot write " + shown.string(), err);
  }
}

fs::path directoryOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

}  // namespace

std::string temporaryName(const std::string& name) {
  return "." + name + kTemporaryMark + unpredictableSuffix();
}

void makeEntriesLasting(Directory& directory) {
  if (const int err = directory.sync(); err != 0)
    fail("cannot write into " + directory.shownPath().string(), err);
}

PendingFile::PendingFile(Disk& disk, const fs::path& path, const std::string& bytes,
                         Readers readers)
    : name_(path.filename().string()), path_(path) {
  const fs::path directory = directoryOf(path);
  written_ = directory / path.filename();
  if (const int err = disk.openDirectory(directory, Links::kFollow, owned_); err != 0)
    fail("cannot write " + written_.string(), err);
  directory_ = owned_.get();
  write([&](const auto& append) { append(bytes); }, readers);
}

PendingFile::PendingFile(Directory& directory, const std::string& name, const std::string& bytes,
                         Readers readers)
    : directory_(&directory),
      name_(name),
      path_(directory.shownPath() / name),
      written_(directory.shownPath() / name) {
  write([&](const auto& append) { append(bytes); }, readers);
}

PendingFile::PendingFile(Directory& directory, const std::string& name, const Pieces& pieces,
                         Readers readers)
    : directory_(&directory),
      name_(name),
      path_(directory.shownPath() / name),
      written_(directory.shownPath() / name) {
  write(pieces, readers);
}

void PendingFile::write(const Pieces& pieces, Readers readers) {
  file_ = createTemporary(*directory_, name_, readers, written_, temp_);
  try {
    // After a failed append the pieces still come, and are not written.
    int failed = 0;
    pieces([&](std::string_view piece) {
      if (failed == 0) failed = file_->append(piece);
    });
    if (failed != 0) fail("cannot write " + written_.string(), failed);
    if (const int err = file_->status(stat_); err != 0)
      fail("cannot write " + written_.string(), err);
  } catch (...) {
    discard();
    throw;
  }
  // Only a start, and at best: the wait, and any failure, are
  // waitUntilOnDisk's.
  file_->startWriteback();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : owned_(std::move(other.owned_)),
      directory_(other.directory_),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      written_(std::move(other.written_)),
      temp_(std::move(other.temp_)),
      file_(std::move(other.file_)),
      stat_(other.stat_),
      temporaryLeft_(std::exchange(other.temporaryLeft_, false)),
      waiting_(std::move(other.waiting_)) {}

PendingFile::~PendingFile() {
  discard();
}

void PendingFile::discard() {
  if (waiting_.valid()) waiting_.wait();  // its thread is done with the file
  file_.reset();
  if (temporaryLeft_) directory_->remove(temp_);
  temporaryLeft_ = false;
}

void PendingFile::waitInBackground() {
  WritableFile* file = file_.get();
  if (file == nullptr) return;
  try {
    waiting_ = std::async(std::launch::async, [file] { return file->sync(); });
  } catch (const std::system_error&) {
    // No thread to be had: waitUntilOnDisk waits itself.
  }
}

// The close counts as much as the sync: a file system that writes on close
// (NFS) reports a lost write there, and such a file is never renamed in.
void PendingFile::waitUntilOnDisk() {
  if (!file_) return;
  int err = waiting_.valid() ? waiting_.get() : file_->sync();
  const int closed = file_->close();
  if (err == 0) err = closed;
  file_.reset();
  if (err != 0) {
    discard();
    fail("cannot write " + written_.string(), err);
  }
}

void PendingFile::putInPlace() {
  waitUntilOnDisk();
  if (const int err = directory_->rename(temp_, name_); err != 0) {
    discard();
    fail("cannot rename into " + path_.string(), err);
  }
  temporaryLeft_ = false;
}

void PendingFile::commit() {
  putInPlace();
  makeEntriesLasting(*directory_);
}

struct stat writeFileAtomically(Disk& disk, const fs::path& path, const std::string& contents,
                                Readers readers) {
  PendingFile file(disk, path, contents, readers);
  file.commit();
  return file.written();
}

struct stat writeFileAtomically(Directory& directory, const std::string& name,
                                const std::string& contents, Readers readers) {
  PendingFile file(directory, name, contents, readers);
  file.commit();
  return file.written();
}

int removeStaleTemporaries(Directory& directory, std::time_t now) {
  int removed = 0;
  std::vector<std::string> names;
  directory.list(names);
  for (const std::string& name : names) {
    if (!isTemporaryName(name)) continue;
    struct stat st {};
    if (directory.statusOf(name, st) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (st.st_uid != ::geteuid() || st.st_mtime > now - kStaleAfterSeconds) continue;
    if (directory.remove(name) == 0) ++removed;
  }
  return removed;
}

int removeStaleTemporaries(Disk& disk, const fs::path& directory, std::time_t now) {
  std::unique_ptr<Directory> opened;
  if (disk.openDirectory(directory, Links::kFollow, opened) != 0) return 0;
  return removeStaleTemporaries(*opened, now);
}

}  // namespace hrmd::quillbrn
