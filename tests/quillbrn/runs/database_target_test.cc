// The sysop's slips about where the database goes, each refused before any
// list is read or anything written: a build of another layout than the
// database there has with neither --wide nor --classic, an install root
// that is one of its own builds, -o into a directory that is not there or
// is an install root, and a directory this user may not write.
#include "quillbrn/runs/database_target.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/list_writer.h"
#include "quillbrn/quillbrn_run.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/weekly_lists.h"
#include "support/scratch_directory.h"

namespace hrmd::quillbrn {
namespace {

namespace fs = std::filesystem;
using hrmd::testing::ScratchDirectory;
using hrmd::testing::weekDiff;
using hrmd::testing::weekList;

// Every name under `dir`, files and folders, so a test sees that nothing
// was written.
std::set<std::string> treeOf(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.insert(fs::relative(entry.path(), dir).string());
  }
  return names;
}

const char kRefusal[] =
    " is a wide database; this run would build a classic one: add --wide to keep it, or "
    "--classic to switch\n";

// After a --wide build, the classic cron line (or any run naming no
// layout) would keep only the boards a classic database holds: it is
// refused, wherever the database is, and nothing is written; naming the
// layout builds.
TEST(DatabaseTargetTest, ARunNamingNoLayoutKeepsAWideDatabaseOrIsRefused) {
  const struct {
    const char* name;
    std::vector<std::string> wide;  // the run that made the wide database
    std::vector<std::string> run;   // the same without a layout
    const char* where;
  } rows[] = {
      {"an install", {"--install", "db"}, {"--install", "db"}, "db/current"},
      {"an output directory", {"-o", "db"}, {"-o", "db"}, "db"},
      {"the current directory", {}, {}, "this directory"},
      {"--from",
       {"--from", "in", "--install", "db"},
       {"--from", "in", "--install", "db"},
       "db/current"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDirectory dir;
    fs::create_directories("db");
    fs::create_directories("in");
    dir.write("LIST", weekList(0));
    dir.write("in/NODELIST.352", weekList(0));
    const bool from = row.run.size() > 2;
    auto args = [&](std::vector<std::string> given, std::vector<std::string> more) {
      given.insert(given.end(), more.begin(), more.end());
      if (!from) given.push_back("LIST");
      return given;
    };
    ASSERT_EQ(quillbrn(args(row.wide, {"-q", "--wide"})).status, kExitBuilt);
    // Next week's difference file, which a refused run must not apply.
    dir.write("in/NODEDIFF.359", weekDiff(1));
    const std::set<std::string> before = treeOf(".");
    const Outcome refused = quillbrn(args(row.run, {"-q"}));
    EXPECT_EQ(refused.status, kExitBuildFailed);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, std::string("quillbrn: ") + row.where + kRefusal);
    EXPECT_EQ(treeOf("."), before);
    EXPECT_EQ(quillbrn(args(row.run, {"-q", "--wide"})).status, kExitBuilt);
    EXPECT_EQ(quillbrn(args(row.run, {"-q", "--classic"})).status, kExitBuilt);
    // A classic database is kept by a run naming no layout as ever.
    const Outcome again = quillbrn(args(row.run, {"-q"}));
    EXPECT_EQ(again.status, kExitBuilt) << again.err;
  }
}

// --install db/current would build a second install root inside the live
// build, which the next install of db removes with it.
TEST(DatabaseTargetTest, AnInstallRootThatIsABuildOfOneIsRefused) {
  ScratchDirectory dir;
  dir.write("LIST", weekList(0));
  ASSERT_EQ(quillbrn({"-q", "--install", "db", "LIST"}, kTestNow - 3600).status, kExitBuilt);
  const std::string older = fs::read_symlink("db/current").string();
  ASSERT_EQ(quillbrn({"-q", "--install", "db", "LIST"}).status, kExitBuilt);
  const std::string build = fs::read_symlink("db/current").string();
  const std::set<std::string> before = treeOf(".");
  for (const std::string& root : {std::string("db/current"), std::string("db/current/"),
                                  "db/" + build, "./db/" + build + "/", "db/" + older}) {
    SCOPED_TRACE(root);
    const Outcome run = quillbrn({"-q", "--install", root, "LIST"});
    EXPECT_EQ(run.status, kExitBuildFailed);
    const std::string given = root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    const std::string parent = given.substr(0, given.rfind('/'));
    EXPECT_EQ(run.err, "quillbrn: " + given + " is a build of " + parent + "; give --install " +
                           parent + "\n");
  }
  EXPECT_EQ(treeOf("."), before);
  // -o into the root writes beside its builds, where no door reads.
  const Outcome beside = quillbrn({"-q", "-o", "db", "LIST"});
  EXPECT_EQ(beside.status, kExitBuildFailed);
  EXPECT_EQ(beside.err,
            "quillbrn: db holds installed builds (db/current is one); give --install db to build "
            "a new one, which doors there read once it is in place\n");
  EXPECT_EQ(treeOf("."), before);
  // The root itself, and a folder beside a root named current, are fine.
  EXPECT_EQ(quillbrn({"-q", "--install", "db", "LIST"}).status, kExitBuilt);
  fs::create_directories("other/current");
  EXPECT_EQ(quillbrn({"-q", "--install", "other/current", "LIST"}).status, kExitBuilt);
}

TEST(DatabaseTargetTest, ShellWordsQuoteWhatTheShellWouldRead) {
  EXPECT_EQ(shellWord("/var/sbbs/xtrn/hrmd/db"), "/var/sbbs/xtrn/hrmd/db");
  EXPECT_EQ(shellWord("/bbs/My Doors/db"), "'/bbs/My Doors/db'");
  EXPECT_EQ(shellWord("it's"), "'it'\\''s'");
  EXPECT_EQ(shellWord("-db"), "'-db'");
  EXPECT_EQ(shellWord("a$b"), "'a$b'");
}

struct Child {
  int status = -1;
  std::string out;
};

// Runs quillbrn with `args` as the user `uid` in a child process, its
// standard error's text in `out`.
Child quillbrnAs(uid_t uid, gid_t gid, const std::vector<std::string>& args) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    const Outcome run = quillbrn(args);
    const std::string text = run.err;
    if (::write(pipe[1], text.data(), text.size()) < 0) ::_exit(98);
    ::_exit(run.status);
  }
  ::close(pipe[1]);
  Child result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The BBS's user running a build into root's folder learns whose it is
// and the two ways out, before anything is read or written.
TEST(DatabaseTargetTest, ADirectoryThisUserMayNotWriteNamesItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the build as another user";
  const passwd* entry = ::getpwnam("nobody");
  const uid_t uid = entry != nullptr ? entry->pw_uid : 65534;
  const gid_t gid = entry != nullptr ? entry->pw_gid : 65534;
  const std::string self = entry != nullptr ? entry->pw_name : "65534";
  ScratchDirectory dir;
  fs::permissions(dir.path(), fs::perms(0755));
  dir.write("LIST", weekList(0));
  fs::create_directories("db");
  fs::create_directories("parent");
  fs::create_directories("mine");
  ASSERT_EQ(::chown("mine", uid, gid), 0);
  fs::permissions("mine", fs::perms(0555));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"-o", "db"},
       "quillbrn: cannot write into db: db belongs to root; run quillbrn as root, or chown -R " +
           self + " db\n"},
      {{"--install", "db"},
       "quillbrn: cannot write into db: db belongs to root; run quillbrn as root, or chown -R " +
           self + " db\n"},
      {{"--install", "parent/hrmd/db"},
       "quillbrn: cannot create parent/hrmd/db: parent belongs to root; run quillbrn as root, "
       "or make parent/hrmd/db as root and chown -R " +
           self + " parent/hrmd/db\n"},
      {{"-o", "mine"},
       "quillbrn: cannot write into mine: mine is this user's but may not be written; chmod "
       "u+rwx mine\n"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), "-q");
    args.push_back("LIST");
    const Child run = quillbrnAs(uid, gid, args);
    EXPECT_EQ(run.status, kExitBuildFailed) << row.args[1];
    EXPECT_EQ(run.out, row.err);
  }
  EXPECT_TRUE(fs::is_empty("db"));
  EXPECT_TRUE(fs::is_empty("parent"));
}

}  // namespace
}  // namespace hrmd::quillbrn
