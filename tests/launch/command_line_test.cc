#include "launch/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/call_setup.h"

namespace hrmd::testing {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, TakesEveryOptionInItsForms) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parseCommandLine(
      {"-D", "/bbs/node1/DOOR32.SYS", "-H", "7", "--telnet", "--utf8", "--bbs-name", "Harrow BBS",
       "--sysop=Sam Sysop", "--caller", "Ann", "--minutes", "90", "--database",
       "/bbs/hrmd/db/current", "--log=/var/log/harrowmeldine.log"},
      line, error))
      << error;
  EXPECT_EQ(line.dropFile, "/bbs/node1/DOOR32.SYS");
  EXPECT_EQ(line.socket, 7);
  EXPECT_TRUE(line.telnet);
  EXPECT_TRUE(line.utf8);
  EXPECT_FALSE(line.local);
  EXPECT_EQ(line.bbsName, "Harrow BBS");
  EXPECT_EQ(line.sysop, "Sam Sysop");
  EXPECT_EQ(line.callerName, "Ann");
  EXPECT_EQ(line.minutes, 90);
  EXPECT_EQ(line.databaseDir, "/bbs/hrmd/db/current");
  EXPECT_EQ(line.logFile, "/var/log/harrowmeldine.log");

  ASSERT_TRUE(parseCommandLine({"-L", "-H12", "-DDOOR.SYS"}, line, error)) << error;
  EXPECT_TRUE(line.local);
  EXPECT_EQ(line.socket, 12);
  EXPECT_EQ(line.dropFile, "DOOR.SYS");
  EXPECT_FALSE(line.telnet);
  EXPECT_EQ(line.minutes, std::nullopt);
  EXPECT_EQ(line.databaseDir, "");
  EXPECT_EQ(line.logFile, "");

  EXPECT_EQ(line.idleLimitMinutes, 10);
  ASSERT_TRUE(parseCommandLine({"-L", "--idle-limit", "0"}, line, error)) << error;
  EXPECT_EQ(line.idleLimitMinutes, 0);
  ASSERT_TRUE(parseCommandLine({"-L", "--idle-limit=45"}, line, error)) << error;
  EXPECT_EQ(line.idleLimitMinutes, 45);

  ASSERT_TRUE(parseCommandLine({"--help"}, line, error));
  EXPECT_TRUE(line.help);
  ASSERT_TRUE(parseCommandLine({"--version"}, line, error));
  EXPECT_TRUE(line.version);
}

TEST(CommandLine, FaultsAreOneClearLine) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"-L", "--colour"}, "unknown option --colour (try --help)"},
      {{"-L", "extra"}, "unexpected argument extra (try --help)"},
      {{"-D"}, "-D needs a value (try --help)"},
      {{"-L", "--bbs-name"}, "--bbs-name needs a value (try --help)"},
      {{"-H", "seven"}, "-H needs the number of the caller's socket, not \"seven\""},
      {{"-H", "-1"}, "-H needs the number of the caller's socket, not \"-1\""},
      {{"-L", "--minutes", "0"},
       "--minutes needs a whole number of minutes from 1 to 32767, not \"0\""},
      {{"-L", "--minutes", "40000"},
       "--minutes needs a whole number of minutes from 1 to 32767, not \"40000\""},
      {{"-L", "--minutes=1.5"},
       "--minutes needs a whole number of minutes from 1 to 32767, not \"1.5\""},
      {{"--telnet=yes", "-L"}, "--telnet takes no value"},
      {{"-L", "--database"}, "--database needs a value (try --help)"},
      {{"-L", "--database="}, "--database needs the path of the database directory"},
      {{"-L", "--log", ""}, "--log needs the path of the log file"},
      // No short form: -D is the drop file.
      {{"-L", "--data", "db"}, "unknown option --data (try --help)"},
      {{"-L", "--idle-limit", "-1"},
       "--idle-limit needs a whole number of minutes from 0 to 32767, not \"-1\""},
      {{"-L", "--idle-limit", "ten"},
       "--idle-limit needs a whole number of minutes from 0 to 32767, not \"ten\""},
      {{}, "no drop file: give -D DROPFILE, or -L for local mode (try --help)"},
      {{"--caller", "Ann"}, "no drop file: give -D DROPFILE, or -L for local mode (try --help)"},
  };
  for (const auto& c : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parseCommandLine(c.args, line, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = helpText();
  for (const char* option :
       {"-D DROPFILE", "-L", "-H FD", "--telnet", "--utf8", "--bbs-name", "--sysop", "--caller",
        "--minutes", "--idle-limit", "--database DIR", "--log FILE", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(versionText(), "harrowmeldine " HRMD_VERSION "\n");
}

TEST(CallSetup, ValuesComeFromTheDropFileThenTheOptionsThenDefaults) {
  const struct Options {
    std::optional<std::string> bbsName, sysop, callerName;
    std::optional<int> minutes;
  } kOptions = {"  Harrow\x1b BBS ", "Sam Q Sysop", "Ann", 30};
  // What the drop file gave; a value left out is one the file lacks.
  struct FileValues {
    std::optional<std::string> callerName = {}, bbsName = {}, sysopFirstName = {},
                               sysopLastName = {};
    std::optional<int> minutesLeft = {};
    std::optional<bool> ansi = {};
  };
  const struct {
    const char* name;
    Options options;
    FileValues file;
    CallValues expect;
  } cases[] = {
      {"nothing given: the defaults",
       {},
       {},
       {"Local Caller", "the BBS", "The", "Sysop", 60, true}},
      {"the options, cleaned of control characters and blanks",
       kOptions,
       {},
       {"Ann", "Harrow BBS", "Sam", "Q Sysop", 30, true}},
      {"the drop file over the options",
       kOptions,
       {.callerName = "ANN CALLER",
        .bbsName = "File BBS",
        .sysopFirstName = "SAM",
        .sysopLastName = "SYSOP",
        .minutesLeft = 12,
        .ansi = false},
       {"ANN CALLER", "File BBS", "SAM", "SYSOP", 12, false}},
      // The file's sysop is the whole name: the option's last name is not
      // added to a first name from the file.
      {"the drop file's sysop without a last name",
       kOptions,
       {.sysopFirstName = "SYSOP"},
       {"Ann", "Harrow BBS", "SYSOP", "", 30, true}},
      {"an empty text in the drop file falls to the option",
       kOptions,
       {.callerName = "", .bbsName = ""},
       {"Ann", "Harrow BBS", "Sam", "Q Sysop", 30, true}},
      {"options that clean to nothing fall to the defaults",
       {"\x1b  ", " ", "\x07", std::nullopt},
       {},
       {"Local Caller", "the BBS", "The", "Sysop", 60, true}},
      {"a one-word sysop option has no last name",
       {std::nullopt, "Cher", std::nullopt, std::nullopt},
       {},
       {"Local Caller", "the BBS", "Cher", "", 60, true}},
      {"minutes past what the call counts are cut",
       {},
       {.minutesLeft = 99999},
       {"Local Caller", "the BBS", "The", "Sysop", 32767, true}},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.bbsName = c.options.bbsName;
    line.sysop = c.options.sysop;
    line.callerName = c.options.callerName;
    line.minutes = c.options.minutes;
    DropFileValues drop;
    drop.callerName = c.file.callerName;
    drop.bbsName = c.file.bbsName;
    drop.sysopFirstName = c.file.sysopFirstName;
    drop.sysopLastName = c.file.sysopLastName;
    drop.minutesLeft = c.file.minutesLeft;
    drop.ansi = c.file.ansi;
    const CallValues v = resolveCallValues(line, drop);
    EXPECT_EQ(v.callerName, c.expect.callerName) << c.name;
    EXPECT_EQ(v.bbsName, c.expect.bbsName) << c.name;
    EXPECT_EQ(v.sysopFirstName, c.expect.sysopFirstName) << c.name;
    EXPECT_EQ(v.sysopLastName, c.expect.sysopLastName) << c.name;
    EXPECT_EQ(v.minutesLeft, c.expect.minutesLeft) << c.name;
    EXPECT_EQ(v.ansi, c.expect.ansi) << c.name;
  }
}

TEST(CallSetup, TheSocketOfDoor32IsUsedOnlyWhenStandardInputIsNoTerminal) {
  const struct {
    const char* name;
    int optionSocket;
    bool local;
    int dropSocket;
    bool stdinTerminal;
    bool dropSocketOpen;
    int inFd;
    bool onStandardIo;
  } cases[] = {
      {"nothing: standard input and output", -1, false, -1, false, false, 0, true},
      {"-H", 5, false, -1, true, false, 5, false},
      {"-H wins over DOOR32", 5, false, 7, false, true, 5, false},
      {"DOOR32 socket, stdin not a terminal", -1, false, 7, false, true, 7, false},
      {"DOOR32 socket while the BBS relays through a terminal", -1, false, 7, true, true, 0, true},
      {"DOOR32 socket that is not open", -1, false, 7, false, false, 0, true},
      {"local mode keeps to its terminal", -1, true, 7, false, true, 0, true},
  };
  for (const auto& c : cases) {
    CommandLine line;
    line.socket = c.optionSocket;
    line.local = c.local;
    DropFileValues drop;
    drop.socket = c.dropSocket;
    DescriptorFacts facts;
    facts.isTerminal = [&](int fd) { return fd == 0 && c.stdinTerminal; };
    facts.isOpenSocket = [&](int fd) { return fd == c.dropSocket && c.dropSocketOpen; };
    const Connection connection = chooseConnection(line, drop, facts);
    EXPECT_EQ(connection.inFd, c.inFd) << c.name;
    EXPECT_EQ(connection.outFd, c.inFd == 0 ? 1 : c.inFd) << c.name;
    EXPECT_EQ(connection.onStandardIo, c.onStandardIo) << c.name;
  }
}

}  // namespace
}  // namespace hrmd::testing
