// The tests' one temporary directory: created empty under the system's
// temporary directory, made the current directory unless asked otherwise,
// and on destruction the old current directory is restored, the modes a
// test took away are given back, and the tree is removed.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hrmd::testing {

// Whether a scratch directory becomes the current directory (the door and
// the builder read and write by bare name there) or is only a place.
enum class Cwd { kEnter, kKeep };

class ScratchDirectory {
 public:
  explicit ScratchDirectory(Cwd cwd = Cwd::kEnter) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrmd-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (cwd == Cwd::kEnter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDirectory() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (!previous_.empty()) fs::current_path(previous_, ignored);
    // Modes the test took away come back first, so everything can go.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in this directory, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to `name` (relative to this directory), replacing it.
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path previous_;  // empty when the directory was not entered
  std::filesystem::path path_;
};

}  // namespace hrmd::testing
