#include "launch/log_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"

namespace hrmd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::tm someMorning() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 22;
  when.tm_hour = 3;
  when.tm_min = 0;
  when.tm_sec = 1;
  return when;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

TEST(LogLine, IsTheTimeTheProgramItsProcessIdAndOneLineOfPlainText) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left",
       "2026-12-22 03:00:01 harrowmeldine[1234]: start: caller \"Ann Caller\", DOOR32.SYS, 45 "
       "minutes left\n"},
      // A name cannot start a line of its own or send the sysop's terminal
      // an escape sequence.
      {"start: caller \"Ann\r\n2026-12-22 03:00:02 x\x1b[2J\x7f\tEve\"",
       "2026-12-22 03:00:01 harrowmeldine[1234]: start: caller \"Ann2026-12-22 03:00:02 "
       "x[2JEve\"\n"},
      // Code page 437 letters (and 0x9B, a terminal's CSI byte) as UTF-8.
      {"start: caller \"J\x81rgen \x9B"
       "1\"",
       "2026-12-22 03:00:01 harrowmeldine[1234]: start: caller \"J\xC3\xBCrgen \xC2\xA2"
       "1\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logLine(someMorning(), 1234, c.text), c.line);
}

TEST(LogPathFrom, TakesARelativeLogFromTheDirectoryTheDoorStartedIn) {
  const struct {
    const char* path;
    const char* started;
    const char* leadsTo;
  } cases[] = {
      {"door.log", "/sbbs/xtrn/hrmd", "/sbbs/xtrn/hrmd/door.log"},
      {"logs/door.log", "/sbbs/xtrn/hrmd/", "/sbbs/xtrn/hrmd/logs/door.log"},
      {"../door.log", "/sbbs/xtrn/hrmd", "/sbbs/xtrn/hrmd/../door.log"},
      {"door.log", "/", "/door.log"},
      {"/var/log/hrmd.log", "/sbbs/xtrn/hrmd", "/var/log/hrmd.log"},
      // The starting directory unknown (removed under the door): as given.
      {"door.log", "", "door.log"},
      {"", "/sbbs/xtrn/hrmd", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logPathFrom(c.path, c.started), c.leadsTo) << c.path << " from " << c.started;
  }
}

TEST(AppendToFile, AppendsAfterWhatOthersWroteAndMakesAMissingLogPrivateToTheBbs) {
  ScratchDirectory dir;
  const mode_t oldMask = umask(022);
  std::string error;
  EXPECT_TRUE(appendToFile("door.log", "one\n", error)) << error;
  umask(oldMask);
  struct stat st;
  ASSERT_EQ(stat("door.log", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Another node's door (or an editor) wrote meanwhile: nothing is lost.
  FILE* other = std::fopen("door.log", "a");
  std::fputs("other\n", other);
  std::fclose(other);
  EXPECT_TRUE(appendToFile("door.log", "two\n", error)) << error;
  EXPECT_EQ(dir.read("door.log"), "one\nother\ntwo\n");
}

TEST(AppendToFile, LinesOfDoorsWritingAtOnceNeverMix) {
  ScratchDirectory dir;
  constexpr int kDoors = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> doors;
  for (int d = 0; d < kDoors; ++d) {
    doors.emplace_back([d] {
      // Long lines, so a line written in pieces would show.
      const std::string line = "door " + std::to_string(d) + " " + std::string(500, 'a' + d) + "\n";
      std::string error;
      for (int i = 0; i < kLines; ++i) appendToFile("door.log", line, error);
    });
  }
  for (std::thread& door : doors) door.join();
  std::multiset<std::string> seen;
  for (const std::string& line : linesOf(dir.read("door.log"))) seen.insert(line);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kDoors * kLines));
  for (int d = 0; d < kDoors; ++d) {
    const std::string line = "door " + std::to_string(d) + " " + std::string(500, 'a' + d);
    EXPECT_EQ(seen.count(line), static_cast<size_t>(kLines)) << "door " << d;
  }
}

TEST(AppendToFile, SaysWhyALogCannotBeWrittenWithoutWaiting) {
  ScratchDirectory dir;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  const struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"missing/door.log", "No such file or directory"},
      {".", "Is a directory"},
      {"/dev/full", "No space left on device"},
      // Nobody reads the FIFO: an open that waited for a reader would hang.
      {"fifo", "No such device or address"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(appendToFile(c.path, "line\n", error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(AppendToFile, ALineStartsOnALineOfItsOwnAfterOneCutShort) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"cut short", "2026-12-22 03:00:01 harrowmeldine[7]: sta",
       "2026-12-22 03:00:01 "
       "harrowmeldine[7]: sta\nline\n"},
      {"ended", "one\n", "one\nline\n"},
      {"empty", "", "line\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("door.log", c.before);
    std::string error;
    EXPECT_TRUE(appendToFile("door.log", "line\n", error)) << c.name << ": " << error;
    EXPECT_EQ(dir.read("door.log"), c.after) << c.name;
  }
}

TEST(AppendToFile, AWriteCutShortByTheFileSizeLimitFailsAndTheNextLineIsNotGluedToIt) {
  ScratchDirectory dir;
  dir.write("door.log", "one\n");
  // A door whose file-size limit leaves room for part of its line, as a
  // disk that fills up does.
  const pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool appended = appendToFile("door.log", "two is cut\n", error);
    _exit(!appended && error == "the line was cut short" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut was not reported";
  std::string error;
  EXPECT_TRUE(appendToFile("door.log", "three\n", error)) << error;
  EXPECT_EQ(dir.read("door.log"), "one\ntwo is\nthree\n");
}

struct FileWorld {
  LogFile::World world() {
    LogFile::World w;
    w.localTime = someMorning;
    w.append = [this](const std::string& path, std::string_view bytes, std::string& error) {
      writes.emplace_back(bytes);
      paths.push_back(path);
      if (failing) error = "Permission denied";
      return !failing;
    };
    w.complain = [this](std::string_view line) { complaints.emplace_back(line); };
    return w;
  }
  bool failing = false;
  std::vector<std::string> writes;
  std::vector<std::string> paths;
  std::vector<std::string> complaints;
};

TEST(LogFile, EachEventIsOneWholeLineInOneAppend) {
  FileWorld world;
  LogFile log("/var/log/hrmd.log", 77, world.world());
  log.note("start: caller \"Ann Caller\", local mode, 60 minutes left");
  log.note("end: returned to the BBS, exit status 0, lasted 0 minutes");
  EXPECT_THAT(world.writes,
              ElementsAre("2026-12-22 03:00:01 harrowmeldine[77]: start: caller \"Ann Caller\", "
                          "local mode, 60 minutes left\n",
                          "2026-12-22 03:00:01 harrowmeldine[77]: end: returned to the BBS, exit "
                          "status 0, lasted 0 minutes\n"));
  EXPECT_THAT(world.paths, ElementsAre("/var/log/hrmd.log", "/var/log/hrmd.log"));
  EXPECT_THAT(world.complaints, IsEmpty());
}

TEST(LogFile, ALogThatCannotBeWrittenIsToldOnceAndThenLeftAlone) {
  FileWorld world;
  world.failing = true;
  LogFile log("/var/log/hrmd.log", 77, world.world());
  log.note("start: caller \"Ann Caller\", local mode, 60 minutes left");
  log.note("failure: File not found.");
  log.note("end: failure, exit status 1, lasted 0 minutes");
  EXPECT_EQ(world.writes.size(), 1u);
  EXPECT_THAT(world.complaints,
              ElementsAre("harrowmeldine: cannot write the log /var/log/hrmd.log (Permission "
                          "denied); going on without it"));
}

TEST(LogFile, ALogMovedAwayByLogrotateIsMadeAnewAtTheNextLine) {
  ScratchDirectory dir;
  LogFile::World world;
  world.localTime = someMorning;
  std::vector<std::string> complaints;
  world.complain = [&](std::string_view line) { complaints.emplace_back(line); };
  LogFile log("door.log", 5, world);
  log.note("start: caller \"Ann Caller\", local mode, 60 minutes left");
  ASSERT_EQ(std::rename("door.log", "door.log.1"), 0);
  log.note("end: returned to the BBS, exit status 0, lasted 3 minutes");
  EXPECT_THAT(linesOf(dir.read("door.log.1")),
              ElementsAre("2026-12-22 03:00:01 harrowmeldine[5]: start: caller \"Ann Caller\", "
                          "local mode, 60 minutes left"));
  EXPECT_THAT(linesOf(dir.read("door.log")),
              ElementsAre("2026-12-22 03:00:01 harrowmeldine[5]: end: returned to the BBS, exit "
                          "status 0, lasted 3 minutes"));
  EXPECT_THAT(complaints, IsEmpty());
}

}  // namespace
}  // namespace hrmd::testing
