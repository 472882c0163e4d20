// quillbrn run as root (the weekly cron) into an install root that another
// user owns and can write (the BBS's user), while that user races it: the
// real binary, the other user a child process that has taken his uid.
// Whatever he does, root removes or writes nothing outside the root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "quillbrn/list_writer.h"
#include "support/command_output.h"

namespace {

namespace fs = std::filesystem;
using hrmd::testing::runCommand;

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

OtherUser nobody() {
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr) return {65534, 65534};
  return {entry->pw_uid, entry->pw_gid};
}

// A directory of its own under /tmp that the other user can enter.
class SharedPlace {
 public:
  SharedPlace() {
    std::string pattern = (fs::temp_directory_path() / "hrmd-race-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::permissions(path_, fs::perms(0755));
  }
  ~SharedPlace() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs `work` as `user` in a child until it returns or is stopped.
pid_t runAs(const OtherUser& user, const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(1);
    work();
    ::_exit(0);
  }
  return child;
}

void stop(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

hrmd::testing::CommandOutput install(const fs::path& place) {
  return runCommand("cd '" + place.string() + "' && '" + HRMD_QUILLBRN_BINARY +
                    "' --install db LIST 2>&1");
}

class InstallRootRace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run quillbrn as root beside another user";
    user_ = nobody();
    std::ofstream(place_.path() / "LIST", std::ios::binary) << hrmd::testing::checkedNodeList(
        ";A Two Boards",
        "Host,9,Net_Nine,Conway_AR,Ann_Example,999-555-0100,9600,\r\n"
        ",1,Anvil,Conway_AR,Bo_Example,999-555-0101,9600,\r\n");
    fs::create_directory(db());
    ASSERT_EQ(::chown(db().c_str(), user_.uid, user_.gid), 0);
    // Root's own, where the other user cannot go: what he would have
    // quillbrn remove or write into.
    fs::create_directory(secret());
    fs::permissions(secret(), fs::perms(0700));
    std::ofstream(secret() / "keep") << "root's";
    std::ofstream(secret() / "HRMD.DAT") << "root's too";
  }

  fs::path db() const { return place_.path() / "db"; }
  fs::path secret() const { return place_.path() / "secret"; }

  void expectSecretUntouched() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(secret()))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"HRMD.DAT", "keep"}));
    std::ifstream keep(secret() / "keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keep), {}), "root's");
  }

  SharedPlace place_;
  OtherUser user_;
};

// He plants a build of his own with a folder of many files, and swaps the
// folder for a link to root's directory once the first file is gone: root
// removes none of his build, so nothing goes through the link.
TEST_F(InstallRootRace, HisPlantedBuildIsNeverRemoved) {
  const fs::path planted = db() / "db-19990101-000000";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t him = runAs(user_, [&] {
    fs::create_directories(planted / "a");
    for (int i = 0; i < 2000; ++i) std::ofstream(planted / "a" / ("f" + std::to_string(i)));
    ::close(ready[0]);
    ::close(ready[1]);  // ready
    while (fs::exists(planted / "a" / "f0")) std::this_thread::yield();
    fs::rename(planted / "a", planted / "b");
    fs::create_directory_symlink(secret(), planted / "a");
  });
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 0);  // his end closed: planted
  ::close(ready[0]);
  const auto first = install(place_.path());
  const auto second = install(place_.path());
  stop(him);
  EXPECT_EQ(first.status, 0) << first.text;
  EXPECT_EQ(second.status, 0) << second.text;
  EXPECT_NE(second.text.find("older build of another user left as it is: db/db-19990101-000000"),
            std::string::npos)
      << second.text;
  EXPECT_TRUE(fs::exists(planted / "a" / "f0"));
  expectSecretUntouched();
}

// He watches the root and swaps every new build directory for a link to
// root's directory as soon as it appears: root writes nothing there, and
// an install that lost its directory fails saying so.
TEST_F(InstallRootRace, HeCannotLeadTheNewBuildElsewhere) {
  const pid_t him = runAs(user_, [&] {
    std::set<std::string> swapped;
    for (int moved = 0;;) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(db(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("db-2", 0) != 0 || swapped.count(name) || entry.is_symlink(ec)) continue;
        fs::rename(entry.path(), db() / ("moved-" + std::to_string(++moved)), ec);
        if (!ec) fs::create_directory_symlink(secret(), entry.path(), ec);
        swapped.insert(name);
      }
    }
  });
  for (int run = 0; run < 5; ++run) {
    const auto outcome = install(place_.path());
    if (outcome.status != 0) {
      EXPECT_TRUE(outcome.text.find("as quillbrn made it") != std::string::npos ||
                  outcome.text.find("as it was made") != std::string::npos ||
                  outcome.text.find("as quillbrn wrote it") != std::string::npos)
          << outcome.text;
    }
  }
  stop(him);
  expectSecretUntouched();
}

}  // namespace
