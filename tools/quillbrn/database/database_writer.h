// Puts a built database on disk so that no door ever reads a half-written
// or mixed one.
//
// writeDatabase writes every file under a temporary name in the directory
// and renames them into place only once all are written, so a failure
// leaves the old database as it was. A door already running in that
// directory keeps its open data file but opens the new index files, so a
// live door should read from an installed layout instead:
//
// installDatabase builds into a fresh directory ROOT/db-<UTC time> and then
// switches the symbolic link ROOT/current to it in one rename. A door
// started in ROOT/current has the old build as its working directory and
// keeps reading it whole; a door started afterwards reads the new one. The
// previous build is kept (doors may still be in it); older ones are removed
// unless a running door still holds the shared lock on their data file.
//
// Every file is created under an unpredictable name that did not exist
// (O_EXCL, O_NOFOLLOW) beside its final name and renamed over it, so no
// file is ever written through a link another user planted.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/disk.h"

namespace hrmd::quillbrn {

// Who may read a file written: as the umask says, or everyone (0644, the
// database's files, which doors run as another user read).
enum class Readers { kAsUmaskSays, kAll };

// Every file is made readable by all (0644) whatever the umask, each
// directory made 0755. Throws BuildError naming the file and the reason; temporary files are
// removed first. A failed sync of the directory once the files are renamed
// in is a failure too ("cannot write into DIR: reason"). The files are renamed in one by one, so a
// run killed between two renames leaves a mixed database: only an install is safe under a crash.
void writeDatabase(Disk& disk, const std::filesystem::path& directory,
                   const std::vector<DatabaseFile>& files);

// Writes one file under a temporary name beside it and renames it into
// place. Returns the new file's fstat, taken once its bytes were written:
// the inode and modification time of the file now at `path`. Throws
// BuildError; on failure the old file is as it was.
struct stat writeFileAtomically(Disk& disk, const std::filesystem::path& path,
                                const std::string& contents,
                                Readers readers = Readers::kAsUmaskSays);

// One file on its way to `path`, as writeFileAtomically writes it, in
// steps: its bytes are written under a temporary name beside it and the
// disk set to work on them, but nothing waits for the disk until
// waitUntilOnDisk(), so the caller can go on meanwhile. `path` is as it was
// until putInPlace(); destroyed before then, the temporary file is removed.
// Every failure throws BuildError naming `path` (not the temporary name)
// and removes the temporary file.
class PendingFile {
 public:
  PendingFile(Disk& disk, const std::filesystem::path& path, const std::string& bytes,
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
  // Returns once the bytes are on the disk.
  void waitUntilOnDisk();
  // Waits for the disk, then renames the file over `path` (a link there is
  // replaced, never written through).
  void putInPlace();
  // putInPlace(), then the directory's new entry is made lasting too.
  void commit();
  // The file's fstat once its bytes were written.
  const struct stat& written() const { return stat_; }

 private:
  void discard();

  Disk* disk_;
  std::filesystem::path path_;
  std::filesystem::path written_;  // `path` as its directory and name, for messages
  std::filesystem::path temp_;
  int fd_ = -1;
  struct stat stat_ {};
  bool temporaryLeft_ = true;  // temp_ is there, and removed on failure
  std::future<int> waiting_;   // waitInBackground's: 0 or the error number
};

// Held for the whole of a run that installs into ROOT, from before it
// looks at any list: two installs at once (cron and a sysop by hand) could
// each remove the other's new build, so the second stops at once instead.
// Creates ROOT when missing. Throws BuildError ("another quillbrn is
// installing into ROOT; nothing written") while another run holds it, and
// when ROOT/.quillbrn.lock is a link or not a plain file.
class InstallLock {
 public:
  InstallLock(Disk& disk, std::filesystem::path root);
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  Disk& disk_;
  std::filesystem::path root_;
  int fd_ = -1;
};

// An older build an install left where it is.
struct KeptBuild {
  std::filesystem::path path;
  int err = 0;      // EWOULDBLOCK: a door holds it; else why it could not be removed
  uid_t owner = 0;  // the build directory's
};

struct InstallResult {
  std::filesystem::path directory;  // the new build, ROOT/db-...
  std::vector<KeptBuild> kept;      // older builds not removed, by path
  // ROOT's owner, when another user than this run's: its builds are this
  // run's, which an install run as that user cannot remove.
  std::optional<uid_t> rootOwner;
};

// Installs into the root `lock` holds; `now` names the new directory.
// Throws BuildError, leaving ROOT/current as it was, when the build cannot
// be written or ROOT/current exists and is not a symbolic link; a failed
// sync of ROOT once the link is switched throws with the new build in place.
InstallResult installDatabase(Disk& disk, const InstallLock& lock,
                              const std::vector<DatabaseFile>& files, std::time_t now);

// Whether `directory` holds every file of a database, each a regular
// file, with a data file of whole records, a position file of one entry
// for each and sound group files (isSoundGroupFile): a build cut short or
// damaged since is not taken for whole,
// whatever the record beside it says. `withTelnetFile`: the build has a
// telnet file too, of one entry for each record.
bool isWholeDatabase(Disk& disk, const std::filesystem::path& directory, bool withTelnetFile);
// The same for a database of `layout`: its files, its lengths.
bool isWholeDatabase(Disk& disk, const std::filesystem::path& directory, bool withTelnetFile,
                     const Layout& layout);

// A temporary file older than this is one a run that did not finish (a
// crash, a kill, a power cut) left behind: a run writes its files within
// seconds.
constexpr std::time_t kStaleAfterSeconds = 3600;

// Removes from `directory` the temporary files this program names
// (".NAME.quillbrn-" and ten letters or digits) that are this user's own
// files or links and older than kStaleAfterSeconds before `now`; never a
// directory, another user's file, or one a run may be writing. Returns how
// many went; a directory that cannot be read is left as it is.
int removeStaleTemporaries(Disk& disk, const std::filesystem::path& directory, std::time_t now);

// "db-20260105-040000" for that UTC time.
std::string buildDirectoryName(std::time_t now);

}  // namespace hrmd::quillbrn
