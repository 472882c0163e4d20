// The Debian package as a sysop gets it: its files unpacked into a fresh
// root with dpkg -x, its documentation whole (every link of the guide
// leads to a file beside it), both programs run from there, the sample list
// built and a short call taken in a pseudo-terminal. And `cmake --install`
// installs exactly the programs, the pages and the documentation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/command_output.h"
#include "support/markdown_links.h"
#include "support/scripted_caller.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

// Standard output and standard error of `command`.
CommandOutput run(const std::string& command) {
  return runCommand(command + " 2>&1");
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// Every file and link under `root`, as paths from it ("usr/bin/quillbrn").
std::set<std::string> filesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

std::string listed(const std::set<std::string>& files) {
  std::string text;
  for (const std::string& f : files) text += f + "\n";
  return text;
}

// The documentation both ways of installing put in share/doc/harrowmeldine/:
// the sysop's guide, what its links lead to, the sample node list and the
// present-day network's list.
std::set<std::string> documentation() {
  const fs::path source = HRMD_SOURCE_DIR;
  std::set<std::string> files = {"docs/sysop-guide.md", "SAMPLE.LST", "docs/quillbrn.md"};
  files.insert("LANTERN.LST");
  for (const auto& entry : fs::directory_iterator(source / "docs" / "screens")) {
    if (entry.path().extension() == ".png") {
      files.insert("docs/screens/" + entry.path().filename().string());
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(source / "examples")) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), source).string());
  }
  return files;
}

// What both ways of installing put under the prefix.
std::set<std::string> installedFiles() {
  std::set<std::string> files = {
      "bin/harrowmeldine",
      "bin/quillbrn",
      "share/man/man1/harrowmeldine.1.gz",
      "share/man/man1/quillbrn.1.gz",
      "share/man/man5/harrowmeldine.5.gz",
  };
  for (const std::string& f : documentation()) files.insert("share/doc/harrowmeldine/" + f);
  return files;
}

class InstalledPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new ScratchDirectory(Cwd::kKeep);
    unpacked_ = run("dpkg -x " + quoted(HRMD_PACKAGE_FILE) + " " + quoted(root_->path()));
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(unpacked_.status, 0) << unpacked_.text; }
  static std::string installed(const std::string& path) { return root_->file("usr/" + path); }

  static ScratchDirectory* root_;
  static CommandOutput unpacked_;
};
ScratchDirectory* InstalledPackage::root_ = nullptr;
CommandOutput InstalledPackage::unpacked_;

TEST_F(InstalledPackage, HoldsTheProgramsPagesAndDebiansDocumentationOnly) {
  std::set<std::string> expected;
  for (const std::string& f : installedFiles()) expected.insert("usr/" + f);
  expected.insert("usr/share/doc/harrowmeldine/copyright");
  expected.insert("usr/share/doc/harrowmeldine/changelog.Debian.gz");
  expected.insert("usr/share/doc/harrowmeldine/README.Debian");
  expected.insert("usr/share/lintian/overrides/harrowmeldine");
  EXPECT_EQ(listed(filesUnder(root_->path())), listed(expected));

  // gzip -n: no file name and no time stamp in the header, so the same page
  // gives the same bytes in every build.
  for (const char* page :
       {"share/man/man1/harrowmeldine.1.gz", "share/man/man1/quillbrn.1.gz",
        "share/man/man5/harrowmeldine.5.gz", "share/doc/harrowmeldine/changelog.Debian.gz"}) {
    std::ifstream in(installed(page), std::ios::binary);
    char header[10] = {};
    in.read(header, sizeof header);
    EXPECT_EQ(std::string(header, 3), "\x1f\x8b\x08") << page;
    EXPECT_EQ(header[3], 0) << page << " keeps a file name";
    EXPECT_EQ(std::string(header + 4, 4), std::string(4, '\0')) << page << " keeps a time";
  }
}

TEST_F(InstalledPackage, TheRunScriptsAreExecutableAndTheOtherDocumentationIsNot) {
  for (const std::string& f : documentation()) {
    const fs::perms mode = fs::status(installed("share/doc/harrowmeldine/" + f)).permissions();
    const bool script = fs::path(f).filename().string().starts_with("run");
    EXPECT_EQ(mode, script ? fs::perms(0755) : fs::perms(0644)) << f;
  }
}

TEST_F(InstalledPackage, EveryRelativeLinkOfTheGuideLeadsToAFileBesideIt) {
  const fs::path docs = installed("share/doc/harrowmeldine");
  std::ifstream in(docs / "docs/sysop-guide.md");
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> links = relativeLinks(guide);
  EXPECT_GT(links.size(), 10u) << "the guide's links were not found";
  for (const std::string& link : links) {
    const fs::path target = (docs / "docs" / link).lexically_normal();
    EXPECT_TRUE(target.string().starts_with(docs.string() + "/")) << link << " leads outside";
    EXPECT_TRUE(fs::is_regular_file(target)) << link << " leads to no file";
  }
}

TEST_F(InstalledPackage, ItsVersionHasADebianRevisionAndItsChangelogAnEntryForIt) {
  const CommandOutput version = run("dpkg-deb -f " + quoted(HRMD_PACKAGE_FILE) + " Version");
  EXPECT_EQ(version.text, HRMD_VERSION "-1\n");
  const CommandOutput entry =
      run("gzip -dc " + quoted(installed("share/doc/harrowmeldine/changelog.Debian.gz")) +
          " | dpkg-parsechangelog -l - -S Version");
  EXPECT_EQ(entry.text, version.text);
}

TEST_F(InstalledPackage, DependsOnTheLibrariesItsProgramsUse) {
  const CommandOutput depends = run("dpkg-deb -f " + quoted(HRMD_PACKAGE_FILE) + " Depends");
  ASSERT_EQ(depends.status, 0) << depends.text;
  for (const char* library : {"libc6 (>= ", "libstdc++6 (>= ", "libarchive13 (>= ", "libtelnet2"}) {
    EXPECT_NE(depends.text.find(library), std::string::npos) << depends.text;
  }
  // The tests' own libraries are no part of the programs.
  EXPECT_EQ(depends.text.find("libvterm"), std::string::npos) << depends.text;
}

TEST_F(InstalledPackage, BothProgramsSayTheirVersion) {
  for (const char* program : {"harrowmeldine", "quillbrn"}) {
    const CommandOutput version =
        run(quoted(installed(std::string("bin/") + program)) + " --version");
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.text, std::string(program) + " " HRMD_VERSION "\n");
  }
}

TEST_F(InstalledPackage, BuildsTheSampleListAndTakesACall) {
  ScratchDirectory db{Cwd::kKeep};
  const CommandOutput built =
      run(quoted(installed("bin/quillbrn")) + " --country 1 -o " + quoted(db.path()) + " " +
          quoted(installed("share/doc/harrowmeldine/SAMPLE.LST")));
  ASSERT_EQ(built.status, 0) << built.text;
  EXPECT_NE(built.text.find("320 records written to "), std::string::npos) << built.text;

  CallerStart start = localCall(db.path());
  start.argv[0] = installed("bin/harrowmeldine");
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
  caller.send("F");
  ASSERT_TRUE(caller.waitFor(kKeyMenuPrompt)) << caller.pendingText();
  caller.send("1");
  ASSERT_TRUE(caller.waitFor(recordPrompt("BBS Name"))) << caller.pendingText();
  caller.send("E");
  ASSERT_TRUE(caller.waitFor(kExitPrompt)) << caller.pendingText();
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor(std::string("Returning to ") + kBbsName)) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(), 0);
}

// `cmake --install` with a prefix and DESTDIR, as `make install` runs it;
// the licence comes with it, which the package has in its copyright file.
TEST(MakeInstall, PutsExactlyTheProgramsPagesAndDocumentationUnderDestdirAndPrefix) {
  ScratchDirectory destdir{Cwd::kKeep};
  const CommandOutput install =
      run("DESTDIR=" + quoted(destdir.path()) + " " + quoted(HRMD_CMAKE_COMMAND) + " --install " +
          quoted(HRMD_BUILD_DIR) + " --prefix /opt/hrmd");
  ASSERT_EQ(install.status, 0) << install.text;
  std::set<std::string> expected;
  for (const std::string& f : installedFiles()) expected.insert("opt/hrmd/" + f);
  expected.insert("opt/hrmd/share/doc/harrowmeldine/LICENSE");
  EXPECT_EQ(listed(filesUnder(destdir.path())), listed(expected));
}

// `make install` builds what it installs and no more: in a build
// directory of its own, the two programs and their manual pages, configured
// without the tests; never the test suite.
TEST(MakeInstall, BuildsTheTwoProgramsAndTheirPagesNotTheTests) {
  ScratchDirectory build{Cwd::kKeep};
  const std::string fresh = build.file("fresh");
  const CommandOutput plan = run("make -n -C " + quoted(HRMD_SOURCE_DIR) +
                                 " install BUILD=" + quoted(fresh) + " JOBS=2 DESTDIR=/tmp/stage");
  ASSERT_EQ(plan.status, 0) << plan.text;
  EXPECT_NE(plan.text.find("cmake -S . -B " + fresh + " -DHRMD_TESTS=OFF"), std::string::npos)
      << plan.text;
  EXPECT_NE(plan.text.find("cmake --build " + fresh +
                           " -j 2 --target harrowmeldine quillbrn "
                           "man_pages\n"),
            std::string::npos)
      << plan.text;
  EXPECT_NE(plan.text.find("cmake --install " + fresh), std::string::npos) << plan.text;
  // One build command only, and that one with its targets.
  const size_t first = plan.text.find("cmake --build ");
  EXPECT_EQ(plan.text.find("cmake --build ", first + 1), std::string::npos) << plan.text;
  EXPECT_EQ(plan.text.find("ctest"), std::string::npos) << plan.text;
}

}  // namespace
}  // namespace hrmd::testing
