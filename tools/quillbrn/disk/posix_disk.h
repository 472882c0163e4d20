// The real disk: each Disk and Directory call made of the system's calls,
// with the loops they need (EINTR retried, short counts carried on) and the
// open flags of each kind of file, here and nowhere else. A path-based call
// is the directory-based one taken from the working directory.
#pragma once

#include "quillbrn/disk/disk.h"
#include "quillbrn/disk/system_calls.h"

namespace hrmd::quillbrn {

class PosixDisk : public Disk {
 public:
  // The calls are the system's own unless a test hands others in.
  PosixDisk();
  explicit PosixDisk(SystemCalls& calls) : calls_(calls) {}

  int openDirectory(const std::filesystem::path& path, Links links,
                    std::unique_ptr<Directory>& directory) override;
  FileRead readFile(const std::filesystem::path& path, ReadLimit limit, Links links) override;
  int createFile(const std::filesystem::path& path, Readers readers,
                 std::unique_ptr<WritableFile>& file) override;
  int openLockFile(const std::filesystem::path& path, bool create,
                   std::unique_ptr<LockFile>& file) override;
  int status(const std::filesystem::path& path, Links links, struct stat& st) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int remove(const std::filesystem::path& path) override;
  int makeLink(const std::string& target, const std::filesystem::path& path) override;
  int makeDirectory(const std::filesystem::path& path) override;
  int removeDirectory(const std::filesystem::path& path) override;
  int list(const std::filesystem::path& path, std::vector<std::string>& names) override;
  int mayWriteInto(const std::filesystem::path& path) override;
  int syncDirectory(const std::filesystem::path& path) override;

 private:
  SystemCalls& calls_;
};

}  // namespace hrmd::quillbrn
