#include "quillbrn/runs/database_target.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "nodedb/layout.h"
#include "quillbrn/disk/disk_paths.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace {

namespace fs = std::filesystem;

// The link an install switches to each new build (install_layout.h).
constexpr char kCurrentLink[] = "current";

// `path` without the slashes after its last name: "db/current/" is the
// build "db/current", whose parent is "db".
fs::path withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

fs::path parentOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool isLink(Disk& disk, const fs::path& path) {
  struct stat st {};
  return disk.status(path, Links::kRefuse, st) == 0 && S_ISLNK(st.st_mode);
}

bool isThere(Disk& disk, const fs::path& path) {
  struct stat st {};
  return disk.status(path, Links::kFollow, st) == 0;
}

// "db-20270104-203152": the name an install gives a build.
bool isBuildName(const std::string& name) {
  constexpr std::string_view kShape = "db-00000000-000000";
  if (name.size() != kShape.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (kShape[i] == '0' ? !digit : name[i] != kShape[i]) return false;
  }
  return true;
}

// --install ROOT/current (or one of ROOT's older builds) would make a
// second install root inside a build, where no door looks and which the
// next install of ROOT removes with its build.
void checkInstallRoot(const RunContext& run) {
  const fs::path root = withoutTrailingSlashes(*run.options.installRoot);
  const std::string name = root.filename().string();
  if (name.empty() || name == "." || name == "..") return;
  const fs::path parent = parentOf(root);
  const fs::path current = parent / kCurrentLink;
  if (!isLink(run.disk, current)) return;
  if (name == kCurrentLink || isBuildName(name) || sameFile(run.disk, root, current)) {
    throw BuildError(root.string() + " is a build of " + parent.string() + "; give --install " +
                     parent.string());
  }
}

// -o into a directory that is not there is most often a path mistyped (a
// cron line's): it is said, not made, so that no database is built where
// no door reads it. -o into an install root writes beside its builds,
// where no door reads either.
void checkOutputDirectory(const RunContext& run) {
  const fs::path directory = *run.options.outputDirectory;
  struct stat st {};
  if (run.disk.status(directory, Links::kFollow, st) == ENOENT) {
    throw BuildError("cannot write into " + directory.string() +
                     ": there is no such directory; make it first (mkdir -p " +
                     shellWord(directory.string()) + ") and run quillbrn again");
  }
  const fs::path current = directory / kCurrentLink;
  if (isLink(run.disk, current) && isThere(run.disk, current)) {
    throw BuildError(directory.string() + " holds installed builds (" + current.string() +
                     " is one); give --install " + directory.string() +
                     " to build a new one, which doors there read once it is in place");
  }
}

// A user's name, or its number where it has none.
std::string nameOf(uid_t uid, bool& named) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  named = getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr;
  return named ? std::string(found->pw_name) : std::to_string(uid);
}

// Why this user cannot write into `directory`, with what to do; when
// `made` is given, `directory` is the nearest one above it that is there,
// in which `made` would be made.
std::string ownerAdvice(const fs::path& directory, uid_t owner, const fs::path* made = nullptr) {
  if (owner == ::geteuid()) {
    return directory.string() + " is this user's but may not be written; chmod u+rwx " +
           shellWord(directory.string());
  }
  bool ownerNamed = false;
  bool selfNamed = false;
  const std::string ownerName = nameOf(owner, ownerNamed);
  const std::string self = nameOf(::geteuid(), selfNamed);
  const std::string as = ownerNamed ? ownerName : "that user";
  std::string advice = directory.string() + " belongs to " +
                       (ownerNamed ? ownerName : "uid " + ownerName) + "; run quillbrn as " + as;
  // Handing the directory above over would give away more than the
  // database's: the one to be made is made by its owner and handed over.
  if (made != nullptr) {
    return advice + ", or make " + made->string() + " as " + as + " and chown -R " + self + " " +
           shellWord(made->string());
  }
  return advice + ", or chown -R " + self + " " + shellWord(directory.string());
}

// The kernel's own answer (groups and ACLs included) for this user, before
// anything is written: a build that fails for want of permission names
// whose the directory is, as the summary does elsewhere. Other failures
// (a file system mounted read-only) are left to the writes, which name
// them.
void checkWritable(const RunContext& run, const fs::path& directory) {
  fs::path existing = directory;
  while (!isThere(run.disk, existing) && existing.has_parent_path() &&
         existing.parent_path() != existing) {
    existing = existing.parent_path();
  }
  if (!isThere(run.disk, existing)) existing = ".";
  struct stat st {};
  if (run.disk.status(existing, Links::kFollow, st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (run.disk.mayWriteInto(existing) != EACCES) return;
  if (existing == directory) {
    throw BuildError("cannot write into " + directory.string() + ": " +
                     ownerAdvice(directory, st.st_uid));
  }
  throw BuildError("cannot create " + directory.string() + ": " +
                   ownerAdvice(existing, st.st_uid, &directory));
}

// A run that names no layout builds the classic one; over a wide database
// that would leave the boards the classic one cannot hold out of it, which
// the sysop is told of before it happens rather than after.
void checkLayoutKept(const RunContext& run) {
  const BuilderOptions& o = run.options;
  if (o.wide || o.classicChosen) return;
  const fs::path database = run.databaseDirectory();
  const Layout& held = layoutHeld(
      [&](std::string_view name) { return isThere(run.disk, database / std::string(name)); });
  if (!held.wide()) return;
  const std::string where = database == "." ? std::string("this directory") : database.string();
  throw BuildError(where + " is a " + std::string(held.name) +
                   " database; this run would build a " + std::string(o.layout().name) +
                   " one: add --wide to keep it, or --classic " + "to switch");
}

}  // namespace

std::string shellWord(const std::string& path) {
  const bool plain =
      !path.empty() && path[0] != '-' && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == '@';
      });
  if (plain) return path;
  std::string word = "'";
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

void checkDatabaseTarget(const RunContext& run) {
  const BuilderOptions& o = run.options;
  if (o.installRoot) {
    checkInstallRoot(run);
    checkWritable(run, withoutTrailingSlashes(*o.installRoot));
  } else if (o.outputDirectory) {
    checkOutputDirectory(run);
    checkWritable(run, *o.outputDirectory);
  } else {
    checkWritable(run, ".");
  }
  checkLayoutKept(run);
}

}  // namespace hrmd::quillbrn
