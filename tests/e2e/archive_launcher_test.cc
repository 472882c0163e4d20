// The door archive's top-level harrowmeldine and quillbrn: each runs the
// program of its name from the folder of the machine's architecture, found
// through a link or the PATH as well; a machine the archive has no
// programs for, a launcher copied away from its programs, a program the
// user may not run and an archive unpacked in part are each told so in one
// line, with the shell's own statuses. The machine is a stand-in `uname`
// on the PATH, and the programs stand-in scripts that say who they are.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Runs `command` on a machine whose `uname -m` says `machine`; as the
  // user `asUser` when it is given (the test then runs as root).
  CommandOutput onMachine(const std::string& machine, const std::string& command,
                          const std::string& asUser = "") const {
    script("bin/uname", "echo " + machine);
    const std::string line = "cd '" + dir.path().string() + "' && PATH='" + dir.file("bin") + ":" +
                             dir.file("door") + ":/usr/bin:/bin' " + command + " 2>&1";
    if (asUser.empty()) return runCommand(line);
    return runCommand("setpriv --reuid=" + asUser + " --regid=" + asUser +
                      " --clear-groups sh -c \"" + line + "\"");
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

std::string userName() {
  const passwd* user = getpwuid(geteuid());
  return user != nullptr ? user->pw_name : std::to_string(geteuid());
}

TEST_F(ArchiveLauncher, ALauncherCopiedAwayFromItsProgramsSaysWhereItLookedAndWhatToDo) {
  // Copied onto the PATH, as a sysop might copy it to /usr/local/bin.
  fs::create_directories(dir.file("bin"));
  fs::copy_file(dir.file("door/quillbrn"), dir.file("bin/quillbrn"));
  const CommandOutput out = onMachine("x86_64", "quillbrn --version");
  EXPECT_EQ(out.status, 127);
  EXPECT_EQ(out.text, "quillbrn: there is no " + dir.file("bin/amd64/quillbrn") +
                          ": this launcher runs the programs beside it in the door's directory; "
                          "link to it there (ln -s) rather than copying it\n");
}

TEST_F(ArchiveLauncher, AProgramItCannotRunIsNamedWithWhoMayNotRunItAndTheCure) {
  const std::string cure =
      " may not read and run it (unpack the archive as the BBS's user, or give everyone the right "
      "to: chmod -R a+rX on the door's directory)\n";
  // Unpacked under umask 077 and copied without its modes: no one may run it.
  chmod(dir.file("door/arm64/harrowmeldine").c_str(), 0644);
  const CommandOutput out = onMachine("aarch64", "door/harrowmeldine -L");
  EXPECT_EQ(out.status, 126);
  EXPECT_EQ(out.text, "harrowmeldine: cannot run " + dir.file("door/arm64/harrowmeldine") + ": " +
                          userName() + cure);

  // A folder the BBS's user may not enter, as unzip makes one as root under
  // umask 077; only root can be another user here.
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  for (const char* folder : {"", "bin", "door"}) chmod(dir.file(folder).c_str(), 0755);
  chmod(dir.file("bin/uname").c_str(), 0755);
  chmod(dir.file("door/amd64").c_str(), 0700);
  const CommandOutput other = onMachine("x86_64", "door/quillbrn -q", "65534");
  EXPECT_EQ(other.status, 126);
  const passwd* nobody = getpwuid(65534);
  EXPECT_EQ(other.text, "quillbrn: cannot run " + dir.file("door/amd64/quillbrn") + ": " +
                            (nobody != nullptr ? nobody->pw_name : "65534") + cure);
}

TEST_F(ArchiveLauncher, AnArchiveUnpackedInPartIsToldToBeUnpackedAgain) {
  fs::remove(dir.file("door/armhf/quillbrn"));
  const CommandOutput out = onMachine("armv7l", "door/quillbrn -q");
  EXPECT_EQ(out.status, 127);
  EXPECT_EQ(out.text, "quillbrn: there is no " + dir.file("door/armhf/quillbrn") +
                          ": the archive was unpacked in part; unpack it again in the door's "
                          "directory\n");
}

}  // namespace
}  // namespace hrmd::testing
