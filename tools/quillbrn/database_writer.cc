#include "quillbrn/database_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "quillbrn/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

constexpr char kCurrentLink[] = "current";
constexpr char kBuildPrefix[] = "db-";

std::string reason(int err) {
  return std::strerror(err);
}

[[noreturn]] void fail(const std::string& what, int err) {
  throw BuildError(what + ": " + reason(err));
}

void writeAll(int fd, const std::string& bytes, const fs::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot write " + path.string(), errno);
    done += static_cast<size_t>(n);
  }
}

void syncDirectory(const fs::path& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;  // best effort: the renames are done already
  ::fsync(fd);
  ::close(fd);
}

fs::path temporaryName(const fs::path& directory, const std::string& name) {
  return directory / ("." + name + ".quillbrn-" + std::to_string(::getpid()));
}

void writeOneFile(const fs::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create " + path.string(), errno);
  try {
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0) fail("cannot write " + path.string(), errno);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) fail("cannot write " + path.string(), errno);
}

// Only directories this program names are ever removed.
bool isBuildDirectoryName(const std::string& name) {
  if (name.rfind(kBuildPrefix, 0) != 0) return false;
  for (char c : name.substr(3)) {
    if (!(c >= '0' && c <= '9') && c != '-') return false;
  }
  return name.size() >= std::string("db-YYYYMMDD-HHMMSS").size();
}

class InstallLock {
 public:
  explicit InstallLock(const fs::path& root) {
    fs::path path = root / ".quillbrn.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fail("cannot create " + path.string(), errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd_);
      if (err == EWOULDBLOCK) {
        throw BuildError("another quillbrn is installing into " + root.string() +
                         "; nothing written");
      }
      fail("cannot lock " + path.string(), err);
    }
  }
  ~InstallLock() { ::close(fd_); }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

void writeDatabase(const fs::path& directory, const std::vector<DatabaseFile>& files) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) fail("cannot write into " + directory.string(), errno);
  if (!S_ISDIR(st.st_mode)) fail("cannot write into " + directory.string(), ENOTDIR);
  std::vector<fs::path> written;
  try {
    for (const DatabaseFile& f : files) {
      fs::path temp = temporaryName(directory, f.name);
      written.push_back(temp);
      writeOneFile(temp, f.contents);
    }
    // The data file goes last: the door's presence check looks for the
    // group files, and its open of HRMD.DAT then finds the new one.
    for (size_t i = files.size(); i-- > 0;) {
      if (files[i].name == "HRMD.DAT") continue;
      fs::path target = directory / files[i].name;
      if (::rename(written[i].c_str(), target.c_str()) != 0) {
        fail("cannot rename into " + target.string(), errno);
      }
    }
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].name != "HRMD.DAT") continue;
      fs::path target = directory / files[i].name;
      if (::rename(written[i].c_str(), target.c_str()) != 0) {
        fail("cannot rename into " + target.string(), errno);
      }
    }
  } catch (...) {
    for (const fs::path& temp : written) ::unlink(temp.c_str());
    throw;
  }
  syncDirectory(directory);
}

void writeFileAtomically(const fs::path& path, const std::string& contents) {
  fs::path directory = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::path temp = temporaryName(directory, path.filename().string());
  try {
    writeOneFile(temp, contents);
    if (::rename(temp.c_str(), path.c_str()) != 0)
      fail("cannot rename into " + path.string(), errno);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  syncDirectory(directory);
}

std::string buildDirectoryName(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char name[40];
  std::strftime(name, sizeof name, "db-%Y%m%d-%H%M%S", &utc);
  return name;
}

InstallResult installDatabase(const fs::path& root, const std::vector<DatabaseFile>& files,
                              std::time_t now) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) throw BuildError("cannot create " + root.string() + ": " + ec.message());
  // Two installs at once (cron and a sysop by hand) could each remove the
  // other's new build; one waits its turn by failing cleanly instead.
  InstallLock lock(root);
  fs::path link = root / kCurrentLink;
  std::string previous;
  struct stat st {};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      throw BuildError(link.string() +
                       " exists and is not a symbolic link; move it away so quillbrn can "
                       "manage it");
    }
    previous = fs::read_symlink(link, ec).filename().string();
  }

  // A fresh directory: two builds in one second get "-2", "-3" ...
  std::string base = buildDirectoryName(now);
  std::string name = base;
  for (int n = 2; ::mkdir((root / name).c_str(), 0755) != 0; ++n) {
    if (errno != EEXIST || n > 99) fail("cannot create " + (root / name).string(), errno);
    name = base + "-" + std::to_string(n);
  }
  InstallResult result;
  result.directory = root / name;
  try {
    writeDatabase(result.directory, files);
    fs::path temp = root / (".current.quillbrn-" + std::to_string(::getpid()));
    ::unlink(temp.c_str());
    // A relative target keeps the layout working when ROOT is moved or
    // mounted elsewhere.
    if (::symlink(name.c_str(), temp.c_str()) != 0) fail("cannot create " + temp.string(), errno);
    if (::rename(temp.c_str(), link.c_str()) != 0) {
      int err = errno;
      ::unlink(temp.c_str());
      fail("cannot switch " + link.string(), err);
    }
    syncDirectory(root);
  } catch (...) {
    fs::remove_all(result.directory, ec);
    throw;
  }

  std::vector<fs::path> older;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
    std::string entryName = entry.path().filename().string();
    if (entryName == name || entryName == previous || !isBuildDirectoryName(entryName)) continue;
    if (entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    older.push_back(entry.path());
  }
  for (const fs::path& path : older) {
    fs::remove_all(path, ec);
    if (!ec) result.removed.push_back(path);
  }
  return result;
}

}  // namespace hrmd::quillbrn
