// Writing a file so that whoever reads its name sees the old file whole or
// the new one whole, never a part: the bytes go under a temporary name
// beside it, onto the disk, and are renamed over it in one step. Every run
// that writes a file writes it this way: the database's files, the build
// record, the record of the lists written and the lists themselves.
//
// Every temporary name is unpredictable and made by its own call (a name
// that exists, a planted link included, is refused), so no file is ever
// written through a link another user planted.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// ".NAME.quillbrn-" and ten letters or digits from the kernel's random
// source: a name only this program makes, which another user on the
// machine cannot guess.
std::string temporaryName(const std::string& name);

// Makes the directory's new entries lasting. Throws BuildError ("cannot
// write into DIR: reason") when its sync fails: the renames may not be on
// the disk.
void makeEntriesLasting(Directory& directory);

// Writes one file under a temporary name beside it and renames it into
// place. Returns the new file's fstat, taken once its bytes were written:
// the inode and modification time of the file now at `path`. Throws
// BuildError; on failure the old file is as it was.
struct stat writeFileAtomically(Disk& disk, const std::filesystem::path& path,
                                const std::string& contents,
                                Readers readers = Readers::kAsUmaskSays);
// The same for the file `name` of `directory`.
struct stat writeFileAtomically(Directory& directory, const std::string& name,
                                const std::string& contents,
                                Readers readers = Readers::kAsUmaskSays);

// One file on its way to `path`, as writeFileAtomically writes it, in
// steps: its bytes are written under a temporary name beside it and the
// disk set to work on them, but nothing waits for the disk until
// waitUntilOnDisk(), so the caller can go on meanwhile. `path` is as it was
// until putInPlace(); destroyed before then, the temporary file is removed.
// Every failure throws BuildError naming `path` (not the temporary name)
// and removes the temporary file. The file is written, renamed and removed
// through its directory, opened once (a link to it followed: the path is
// the sysop's), so that nothing of it is reached by a path resolved again.
class PendingFile {
 public:
  PendingFile(Disk& disk, const std::filesystem::path& path, const std::string& bytes,
              Readers readers = Readers::kAsUmaskSays);
  // The file `name` of `directory`, which must outlive it.
  PendingFile(Directory& directory, const std::string& name, const std::string& bytes,
              Readers readers = Readers::kAsUmaskSays);
  // The same, its bytes handed over in pieces by `pieces` (each written as
  // it comes), for a file too large to be held whole.
  using Pieces = std::function<void(const std::function<void(std::string_view)>& append)>;
  PendingFile(Directory& directory, const std::string& name, const Pieces& pieces,
              Readers readers = Readers::kAsUmaskSays);
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  PendingFile& operator=(PendingFile&&) = delete;

  // Starts the wait for the disk on a thread of its own, so that even the
  // disk's flush goes on while the caller works; waitUntilOnDisk() then
  // collects its outcome. Without a thread to be had, it waits itself.
  void waitInBackground();
  // Returns once the bytes are on the disk and the file is closed, its
  // close's report included.
  void waitUntilOnDisk();
  // Waits for the disk, then renames the file over `path` (a link there is
  // replaced, never written through).
  void putInPlace();
  // putInPlace(), then the directory's new entry is made lasting too.
  void commit();
  // The file's fstat once its bytes were written.
  const struct stat& written() const { return stat_; }

 private:
  void write(const Pieces& pieces, Readers readers);
  void discard();

  std::unique_ptr<Directory> owned_;  // the directory opened for a path given
  Directory* directory_;
  std::string name_;
  std::filesystem::path path_;          // for messages: as given, or the directory's and the name
  std::filesystem::path written_;       // `path` as its directory and name, for messages
  std::string temp_;                    // the temporary name in the directory
  std::unique_ptr<WritableFile> file_;  // open until waitUntilOnDisk
  struct stat stat_ {};
  bool temporaryLeft_ = true;  // temp_ is there, and removed on failure
  std::future<int> waiting_;   // waitInBackground's: 0 or the error number
};

// A temporary file older than this is one a run that did not finish (a
// crash, a kill, a power cut) left behind: a run writes its files within
// seconds.
constexpr std::time_t kStaleAfterSeconds = 3600;

// Removes from `directory` the temporary files this program names
// (".NAME.quillbrn-" and ten letters or digits) that are this user's own
// files or links and older than kStaleAfterSeconds before `now`; never a
// directory, another user's file, or one a run may be writing. Returns how
// many went; a directory that cannot be read is left as it is.
int removeStaleTemporaries(Directory& directory, std::time_t now);
// The same for the directory at a path.
int removeStaleTemporaries(Disk& disk, const std::filesystem::path& directory, std::time_t now);

}  // namespace hrmd::quillbrn
