// The door archive's top-level harrowmeldine and quillbrn: each runs the
// program of its name from the folder of the machine's architecture, found
// through a link or the PATH as well, and a machine the archive has no
// programs for is told so in one line. The machine is a stand-in `uname`
// on the PATH, and the programs stand-in scripts that say who they are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/command_output.h"
#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

class ArchiveLauncher : public ::testing::Test {
 protected:
  ArchiveLauncher() {
    for (const char* arch : {"amd64", "arm64", "armhf"}) {
      for (const char* program : {"harrowmeldine", "quillbrn"}) {
        script(std::string("door/") + arch + "/" + program,
               std::string("echo ") + arch + " " + program + " \"$@\"");
      }
    }
    for (const char* program : {"harrowmeldine", "quillbrn"}) {
      fs::copy_file(HRMD_ARCHIVE_LAUNCHER, dir.file(std::string("door/") + program));
    }
  }
  void script(const std::string& name, const std::string& body) const {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    dir.write(name, "#!/bin/sh\n" + body + "\n");
    chmod(dir.file(name).c_str(), 0755);
  }
  // Runs `command` on a machine whose `uname -m` says `machine`.
  CommandOutput onMachine(const std::string& machine, const std::string& command) const {
    script("bin/uname", "echo " + machine);
    return runCommand("cd '" + dir.path().string() + "' && PATH='" + dir.file("bin") + ":" +
                      dir.file("door") + ":/usr/bin:/bin' " + command + " 2>&1");
  }
  ScratchDirectory dir{Cwd::kKeep};
};

TEST_F(ArchiveLauncher, RunsTheProgramOfItsNameForTheMachine) {
  const struct {
    const char* machine;
    const char* arch;
  } cases[] = {
      {"x86_64", "amd64"},
      {"aarch64", "arm64"},
      {"armv7l", "armhf"},
      {"armv8l", "armhf"},
  };
  for (const auto& c : cases) {
    for (const std::string program : {"harrowmeldine", "quillbrn"}) {
      const std::string says = std::string(c.arch) + " " + program + " -q two words\n";
      // By its path, as a run script starts it; by the PATH, as cron does;
      // through a link elsewhere.
      EXPECT_EQ(onMachine(c.machine, "door/" + program + " -q 'two words'").text, says)
          << c.machine;
      EXPECT_EQ(onMachine(c.machine, program + " -q 'two words'").text, says) << c.machine;
      fs::remove(dir.file("bin/" + program));
      fs::create_symlink(dir.file("door/" + program), dir.file("bin/" + program));
      EXPECT_EQ(onMachine(c.machine, "bin/" + program + " -q 'two words'").text, says)
          << c.machine << ", through a link";
    }
  }
}

TEST_F(ArchiveLauncher, AMachineWithoutProgramsIsToldSoInOneLine) {
  const CommandOutput out = onMachine("armv6l", "door/quillbrn --version");
  EXPECT_EQ(out.status, 126);
  EXPECT_EQ(out.text,
            "quillbrn: the door archive has no quillbrn for this machine (armv6l), only for "
            "amd64, arm64 and armhf\n");
}

// A directory whose name ends in a line end: the launcher runs the
// programs of that directory, not those of the one named without it.
TEST_F(ArchiveLauncher, ADirectoryNameEndingInALineEndIsKept) {
  const std::string odd = "door\n";
  for (const char* program : {"harrowmeldine", "quillbrn"}) {
    script(odd + "/amd64/" + program, std::string("echo the odd door, ") + program);
    fs::copy_file(HRMD_ARCHIVE_LAUNCHER, dir.file(odd + "/" + program));
  }
  EXPECT_EQ(onMachine("x86_64", "'door\n/quillbrn'").text, "the odd door, quillbrn\n");
}

// A link to a launcher under another name runs the program the launcher
// is named for.
TEST_F(ArchiveLauncher, ALinkUnderAnotherNameRunsTheLaunchersProgram) {
  fs::create_directories(dir.file("bin"));
  fs::create_symlink(dir.file("door/quillbrn"), dir.file("bin/qb"));
  EXPECT_EQ(onMachine("x86_64", "qb -q").text, "amd64 quillbrn -q\n");
}

// A program it cannot run, and a launcher copied away from the programs,
// are each told in one line that names the file and what to do.
TEST_F(ArchiveLauncher, SaysWhichFileItCannotRunAndWhy) {
  fs::create_directories(dir.file("bin"));
  fs::copy_file(dir.file("door/quillbrn"), dir.file("bin/quillbrn"));
  CommandOutput out = onMachine("x86_64", "quillbrn -q");
  EXPECT_EQ(out.status, 127);
  EXPECT_EQ(out.text, "quillbrn: there is no " + dir.file("bin") +
                          "/amd64/quillbrn: this launcher runs the programs beside it in the "
                          "door's directory; link to it there (ln -s) rather than copying it\n");
  chmod(dir.file("door/amd64/harrowmeldine").c_str(), 0644);
  out = onMachine("x86_64", "door/harrowmeldine");
  EXPECT_EQ(out.status, 126);
  EXPECT_EQ(
      out.text.rfind("harrowmeldine: cannot run " + dir.file("door") + "/amd64/harrowmeldine: ", 0),
      0u)
      << out.text;
  EXPECT_NE(out.text.find("chmod -R a+rX on the door's directory)\n"), std::string::npos)
      << out.text;
}

}  // namespace
}  // namespace hrmd::testing
