// The BBS examples under examples/, as a sysop copies them: each BBS's
// command line within what that BBS keeps of it, each run script
// executable, ending in exec of the door and passing its arguments on, and
// each way run as its BBS runs it (the drop file it names where that BBS
// writes it, the caller over the terminal, a socket or a port) through the
// main menu and back to the BBS, from a door's directory with a space in
// its path where the BBS takes one. The ways a sysop may set up side by
// side have names and codes of their own; the cron lines run by hand as
// cron runs them, and logrotate reads its example, in a directory with a
// space. And the sysop's guide shows every example file exactly as it is.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_call.h"
#include "support/command_output.h"
#include "support/scratch_directory.h"
#include "support/scripted_caller.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The value of the setting `field` in a BBS's settings text: the rest of the
// first line that begins with it, less the blanks, ':' or '=' after the
// name. Empty when no line has it.
std::string settingValue(const std::string& text, const std::string& field) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line.compare(start, field.size(), field) != 0) continue;
    std::string value = line.substr(start + field.size());
    value.erase(0, value.find_first_not_of(" :="));
    return value;
  }
  return "";
}

// ENiGMA's `args: [ "{a}", "{b}" ]` as its words.
std::string argsOfList(std::string list) {
  for (char& c : list) {
    if (c == '[' || c == ']' || c == ',' || c == '"') c = ' ';
  }
  return list;
}

// The script's commands, each continuation line joined to the one before.
std::vector<std::string> commands(const std::string& script) {
  std::vector<std::string> out;
  std::istringstream in(script);
  std::string pending;
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (pending.empty() && (start == std::string::npos || line[start] == '#')) continue;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    out.push_back(pending + line);
    pending.clear();
  }
  return out;
}

// How the caller reaches the door in a way.
enum class Link {
  kTerminal,  // standard input and output (stdio modes)
  kSocket,    // a socket the BBS hands over by its number
  kPort,      // a port on 127.0.0.1 the BBS waits on for the door to connect
};

// One way of one BBS, as its example files give it.
struct Way {
  const char* name;
  const char* folder;  // the BBS's folder under examples/
  // The example holding the BBS's command line, and the setting that holds
  // it; with no file, `field` is the command line itself.
  const char* settings;
  const char* field;
  const char* argsField;  // where the BBS's arguments are a setting of their own
  const char* appended;   // what the BBS adds to the command line itself
  size_t limit;           // the characters of command line the BBS keeps; 0: no limit known
  const char* root;       // the BBS's directory in the examples
  const char* dropFile;   // where the BBS writes the drop file, under `root`
  Link link;
  // The connection is a raw telnet stream (WWIV's and Magicka's sockets),
  // and the script must say --telnet; Synchronet's and ENiGMA's streams come
  // decoded, and --telnet would double every byte 255 a second time.
  bool telnet = false;
  // The BBS runs the setting `field` as one path, its arguments apart
  // (ENiGMA's cmd and args, Magicka's command with stdio = true), so the
  // door's directory may have a space in it; the others split their
  // command line at spaces or hand it to a shell.
  bool wholePath = false;
};

const Way kWays[] = {
    {"SynchronetSocket", "synchronet", "synchronet/scfg-socket.txt", "Command Line", nullptr, "",
     100, "/sbbs", "node1/DOOR32.SYS", Link::kSocket},
    {"SynchronetStdio", "synchronet", "synchronet/scfg-stdio.txt", "Command Line", nullptr, "", 100,
     "/sbbs", "node1/DOOR.SYS", Link::kTerminal},
    {"WwivSocket", "wwiv", "wwiv/chain-socket.txt", "Filename", nullptr, "", 79, "/wwiv",
     "e/1/temp/door.sys", Link::kSocket, true},
    {"WwivStdio", "wwiv", "wwiv/chain-stdio.txt", "Filename", nullptr, "", 79, "/wwiv",
     "e/1/temp/door.sys", Link::kTerminal},
    {"EnigmaStdio", "enigma", "enigma/menu-stdio.hjson", "cmd", "args", "", 0, "/enigma-bbs",
     "drop/node1/DOOR32.SYS", Link::kTerminal, false, true},
    {"EnigmaSocket", "enigma", "enigma/menu-socket.hjson", "cmd", "args", "", 0, "/enigma-bbs",
     "drop/node1/DOOR32.SYS", Link::kPort, false, true},
    // Magicka passes the socket in stdio mode too; the script ignores it.
    {"MagickaStdio", "magicka", "magicka/doors.ini", "command", nullptr, "{node} {socket}", 0,
     "/bbs", "node1/door32.sys", Link::kTerminal, false, true},
    {"MagickaSocket", "magicka", "magicka/doors-socket.ini", "command", nullptr, "{node} {socket}",
     0, "/bbs", "node1/door32.sys", Link::kSocket, true},
    {"Mystic", "mystic", "mystic/menu.txt", "Data", nullptr, "", 0, "/mystic", "temp1/door32.sys",
     Link::kTerminal},
    {"Talisman", "talisman", nullptr, "/talisman/doors/hrmd/run", nullptr, "{node}", 0, "/talisman",
     "node1/door32.sys", Link::kTerminal},
};

std::string examplesDir() {
  return HRMD_EXAMPLES_DIR;
}

// The BBS's command line as the example writes it, with what the BBS
// appends.
std::string commandLineOf(const Way& way) {
  if (way.settings == nullptr) return std::string(way.field) + " " + way.appended;
  const std::string text = readFile(fs::path(examplesDir()) / way.settings);
  std::string line = settingValue(text, way.field);
  if (way.argsField != nullptr) line += " " + argsOfList(settingValue(text, way.argsField));
  if (*way.appended != '\0') line += std::string(" ") + way.appended;
  return line;
}

// The drop file of the kind its name says, for a caller "Ann Caller" with
// 45 minutes left; DOOR32.SYS names `socket` when it is not -1.
std::string dropFileText(const std::string& name, int socket) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  std::vector<std::string> lines;
  if (upper == "DOOR32.SYS") {
    lines = {socket >= 0 ? "2" : "0",
             std::to_string(std::max(socket, 0)),
             "38400",
             "A BBS 1.0",
             "7",
             "Ann Caller",
             "annc",
             "20",
             "45",
             "1",
             "1"};
  } else if (upper == "DOOR.SYS") {
    lines.assign(52, "");
    lines[0] = "COM0:";
    lines[9] = "Ann Caller";
    lines[18] = "45";
    lines[19] = "GR";
    lines[34] = "Sam Sysop";
  } else {
    ADD_FAILURE() << "no drop file of the kind " << name;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The caller's end of a socket: what the door sent, as plain text (escape
// sequences left out), and keys sent back.
class SocketCaller {
 public:
  explicit SocketCaller(int fd) : fd_(fd) {}
  ~SocketCaller() {
    if (fd_ >= 0) close(fd_);
  }
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  void send(const std::string& keys) {
    ASSERT_EQ(::send(fd_, keys.data(), keys.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(keys.size()));
  }
  // Waits up to `seconds` until `text` shows after what an earlier wait
  // passed.
  bool waitFor(const std::string& text, double seconds = 20) {
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
      const size_t at = plain_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      const double left = deadline - monotonicSeconds();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      take(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  std::string pendingText() const { return plain_.substr(consumed_); }

 private:
  void take(std::string_view bytes) {
    for (const char c : bytes) {
      if (escape_ == 0 && c == '\x1b') {
        escape_ = 1;
      } else if (escape_ == 1) {
        escape_ = c == '[' ? 2 : 0;
      } else if (escape_ == 2) {
        if (c >= 0x40 && c <= 0x7e) escape_ = 0;
      } else {
        plain_ += c;
      }
    }
  }
  int fd_;
  int escape_ = 0;
  std::string plain_;
  size_t consumed_ = 0;
};

// A listening TCP socket on 127.0.0.1, as ENiGMA½ opens for a door in
// socket mode.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no listening socket";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int port() const { return port_; }
  // The connection that came within `seconds`; -1 when none.
  int accept(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Every example file, as paths under examples/ ("wwiv/run").
std::vector<std::string> exampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(examplesDir())) {
    if (entry.is_regular_file())
      files.push_back(fs::relative(entry.path(), examplesDir()).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool isScript(const std::string& file) {
  return readFile(fs::path(examplesDir()) / file).starts_with("#!");
}

TEST(Examples, EveryRunScriptIsExecutableAndEndsInExecOfTheDoor) {
  int scripts = 0;
  for (const std::string& file : exampleFiles()) {
    if (!isScript(file)) continue;
    ++scripts;
    const fs::path path = fs::path(examplesDir()) / file;
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << file << " is not executable";
    const std::string text = readFile(path);
    const std::string shell = text.starts_with("#!/bin/bash") ? "bash" : "sh";
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n") || text.starts_with("#!/bin/bash\n")) << file;
    const CommandOutput syntax = runCommand(shell + " -n '" + path.string() + "' 2>&1");
    EXPECT_EQ(syntax.status, 0) << file << ": " << syntax.text;
    // The door found in the door's directory, else where the package puts it.
    EXPECT_NE(text.find("door=$dir/harrowmeldine\n"), std::string::npos) << file;
    EXPECT_NE(text.find("[ -x \"$door\" ] || door=/usr/bin/harrowmeldine\n"), std::string::npos)
        << file;
    const std::vector<std::string> lines = commands(text);
    ASSERT_FALSE(lines.empty()) << file;
    EXPECT_TRUE(lines.back().starts_with("exec \"$door\" ")) << file << ": " << lines.back();
  }
  EXPECT_GT(scripts, 0) << "no run script under " << examplesDir();
}

TEST(Examples, TheGuideShowsEveryExampleFileAsItIs) {
  const std::string guide = readFile(HRMD_GUIDE_FILE);
  for (const std::string& file : exampleFiles()) {
    // The file's text as an indented block, after a link to the file.
    std::string block;
    std::istringstream in(readFile(fs::path(examplesDir()) / file));
    for (std::string line; std::getline(in, line);)
      block += line.empty() ? "\n" : "    " + line + "\n";
    const std::string link = "[`examples/" + file + "`](../examples/" + file + ")";
    const size_t linkAt = guide.find(link);
    ASSERT_NE(linkAt, std::string::npos) << "the guide has no link " << link;
    EXPECT_NE(guide.find("\n\n" + block, linkAt), std::string::npos)
        << "the guide does not show examples/" << file << " as it is, after its link";
  }
}

// What names a way in its BBS: SCFG's internal code and name, WWIV's
// description, ENiGMA's menu entry and door name, Magicka's section.
std::vector<std::string> namesOf(const std::string& file) {
  const std::string text = readFile(fs::path(examplesDir()) / file);
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string setting = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    for (const std::string field : {"Internal Code ", "Name ", "Description ", "name: "}) {
      if (setting.starts_with(field)) names.push_back(setting);
    }
    if (line.starts_with("[") || (line.ends_with(": {") && line[0] != ' ')) {
      names.push_back(line);
    }
  }
  return names;
}

TEST(Examples, TheWaysOfOneBbsHaveNamesAndCodesOfTheirOwn) {
  const std::vector<std::string> sideBySide[] = {
      {"synchronet/scfg-socket.txt", "synchronet/scfg-stdio.txt"},
      {"wwiv/chain-socket.txt", "wwiv/chain-stdio.txt"},
      {"enigma/menu-stdio.hjson", "enigma/menu-socket.hjson"},
      {"magicka/doors.ini", "magicka/doors-socket.ini"},
  };
  for (const auto& files : sideBySide) {
    const std::vector<std::string> first = namesOf(files[0]);
    const std::vector<std::string> second = namesOf(files[1]);
    ASSERT_FALSE(first.empty()) << files[0];
    ASSERT_EQ(first.size(), second.size()) << files[0] << " and " << files[1];
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_NE(first[i], second[i]) << files[0] << " and " << files[1];
    }
  }
}

// The cron file's PATH and command, for the door's directory `dir`.
struct CronLine {
  std::string path;
  std::string command;
};

CronLine cronLine(const std::string& file, const std::string& dir) {
  std::string text = readFile(fs::path(examplesDir()) / file);
  replaceAll(text, "/sbbs/xtrn/hrmd", dir);
  CronLine cron;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("PATH=")) cron.path = line.substr(5);
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 6; ++i) fields >> field;  // five times and the user
      std::getline(fields, cron.command);
    }
  }
  return cron;
}

// The guide's check by hand: each cron line run as cron runs it (sh -c,
// cron's PATH and nothing else of the environment), in a door's directory
// with a space in its path, builds the database of its layout.
TEST(Examples, TheCronLinesBuildTheirLayoutInADirectoryWithASpace) {
  const struct {
    const char* file;
    const char* dataFile;
  } cases[] = {
      {"cron.d/harrowmeldine", "HRMD.DAT"},
      {"cron.d/harrowmeldine-wide", "HRMDWIDE.DAT"},
  };
  for (const auto& c : cases) {
    ScratchDirectory root{Cwd::kKeep};
    const fs::path door = root.path() / "door dir";
    fs::create_directories(door / "nodelist");
    fs::copy_file(sampleListPath(), door / "nodelist/NODELIST.002");
    fs::create_symlink(HRMD_QUILLBRN_BINARY, door / "quillbrn");
    const CronLine cron = cronLine(c.file, door.string());
    ASSERT_FALSE(cron.path.empty()) << c.file;
    ASSERT_FALSE(cron.command.empty()) << c.file;
    std::string quoted = cron.command;
    replaceAll(quoted, "'", "'\\''");
    const CommandOutput built =
        runCommand("env -i PATH='" + cron.path + "' /bin/sh -c '" + quoted + "' 2>&1");
    EXPECT_EQ(built.status, 0) << c.file << ": " << built.text;
    EXPECT_TRUE(fs::is_regular_file(door / "db/current" / c.dataFile)) << c.file << built.text;
  }
}

TEST(Examples, LogrotateReadsItsExampleForALogInADirectoryWithASpace) {
  if (runCommand("command -v logrotate").text.empty()) GTEST_SKIP() << "no logrotate here";
  ScratchDirectory root{Cwd::kKeep};
  const std::string door = (root.path() / "door dir").string();
  fs::create_directories(door);
  root.write("door dir/door.log", "a line\n");
  std::string config = readFile(fs::path(examplesDir()) / "logrotate.d/harrowmeldine");
  replaceAll(config, "/sbbs/xtrn/hrmd", door);
  replaceAll(config, "sbbs sbbs", "root root");
  root.write("logrotate.conf", config);
  const CommandOutput read = runCommand("logrotate -d -s '" + root.file("state") + "' '" +
                                        root.file("logrotate.conf") + "' 2>&1");
  EXPECT_EQ(read.status, 0) << read.text;
  EXPECT_NE(read.text.find("considering log " + door + "/door.log\n"), std::string::npos)
      << read.text;
  EXPECT_EQ(read.text.find("error"), std::string::npos) << read.text;
}

// A way by its name, in the test's report.
void PrintTo(const Way& way, std::ostream* out) {
  *out << way.name;
}

class ExampleWay : public ::testing::TestWithParam<Way> {};

TEST_P(ExampleWay, FitsTheBbsAndTakesACallToTheMainMenuAndBack) {
  const Way& way = GetParam();
  const std::string written = commandLineOf(way);
  ASSERT_FALSE(written.empty()) << way.name << ": no " << way.field << " in "
                                << (way.settings ? way.settings : "its table row");
  const std::string command = written.substr(0, written.size() - strlen(way.appended));
  if (way.limit > 0) {
    EXPECT_LE(command.size(), way.limit) << command;
  }

  // The BBS's directory is a scratch one here, with a space in its path
  // where the BBS takes one; the script and the rest of the door's
  // directory are laid out in it as the guide says.
  ScratchDirectory root{Cwd::kKeep};
  const std::string here = root.path().string() + (way.wholePath ? "/the bbs/" : "/");
  const std::string from = std::string(way.root) + "/";
  const std::vector<std::string> writtenWords = words(written);
  const fs::path script = writtenWords.front();
  std::string text = readFile(fs::path(examplesDir()) / way.folder / script.filename());
  ASSERT_FALSE(text.empty()) << "no script examples/" << way.folder << "/"
                             << script.filename().string();
  if (text.find("\"$@\"") == std::string::npos) {
    // Each argument is used by a command, or the script's comment says it
    // ignores it ("ignores $2").
    std::string used;
    for (const std::string& each : commands(text)) used += each + "\n";
    for (size_t i = 1; i < writtenWords.size(); ++i) {
      const std::string argument = "$" + std::to_string(i);
      EXPECT_TRUE(used.find(argument) != std::string::npos ||
                  text.find("ignores " + argument) != std::string::npos)
          << script << " leaves out argument " << i << " of " << written
          << " and does not say it ignores it";
    }
  }
  ASSERT_FALSE(commands(text).empty()) << script;
  EXPECT_EQ(commands(text).back().find(" --telnet") != std::string::npos, way.telnet)
      << script << (way.telnet ? " needs --telnet" : " must not say --telnet");
  replaceAll(text, from, here);
  const fs::path doorDir = here + script.parent_path().string().substr(from.size());
  fs::create_directories(doorDir / "db" / "current");
  ASSERT_TRUE(buildSampleDatabase((doorDir / "db" / "current").string()));
  fs::create_symlink(HRMD_DOOR_BINARY, doorDir / "harrowmeldine");
  root.write((doorDir / script.filename()).string(), text);
  fs::permissions(doorDir / script.filename(), fs::perms::owner_all);

  // The caller's connection, then the drop file the BBS writes for the call.
  int socketPair[2] = {-1, -1};
  if (way.link == Link::kSocket) {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socketPair), 0);
  }
  SocketCaller socketCaller(socketPair[0]);
  const int doorEnd = socketPair[1];
  Listener listener;
  const fs::path dropFile = here + way.dropFile;
  fs::create_directories(dropFile.parent_path());
  root.write(dropFile.string(), dropFileText(dropFile.filename(), doorEnd));

  const std::pair<const char*, std::string> specifiers[] = {
      {"%N", dropFile.parent_path().string() + "/"},
      {"%P", dropFile.parent_path().string()},
      {"%R", dropFile.string()},
      {"%H", std::to_string(doorEnd)},
      {"{dropFilePath}", dropFile.string()},
      {"{srvPort}", std::to_string(listener.port())},
      {"{node}", "1"},
      {"{socket}", std::to_string(doorEnd)},
  };
  // The command line's words as the BBS makes them, then its directories
  // and specifiers put in, each word on its own: a path the BBS takes whole
  // keeps its space.
  std::vector<std::string> argv = writtenWords;
  for (std::string& word : argv) {
    replaceAll(word, from, here);
    for (const auto& [specifier, value] : specifiers) replaceAll(word, specifier, value);
  }

  CallerStart start;
  start.argv = argv;
  start.directory = root.path().string();
  // The socket the BBS hands over stays open across exec, as the BBS leaves it.
  start.inChild = [doorEnd] {
    if (doorEnd >= 0) fcntl(doorEnd, F_SETFD, 0);
  };
  ScriptedCaller terminal(start);
  ASSERT_TRUE(terminal.started());
  if (doorEnd >= 0) close(doorEnd);
  int connection = -1;
  if (way.link == Link::kPort) {
    connection = listener.accept(20);
    ASSERT_GE(connection, 0) << "the script did not connect to the port";
  }
  SocketCaller portCaller(connection);

  // Through the main menu and the exit question back to the BBS, whose name
  // the script gives (DOOR32.SYS and DOOR.SYS carry none).
  auto call = [&](auto& caller) {
    ASSERT_TRUE(caller.waitFor(kMainMenuPrompt)) << caller.pendingText();
    caller.send("J");
    ASSERT_TRUE(caller.waitFor(kExitPrompt)) << caller.pendingText();
    caller.send("Y");
    ASSERT_TRUE(caller.waitFor("Returning to Your BBS Name")) << caller.pendingText();
  };
  switch (way.link) {
    case Link::kTerminal:
      call(terminal);
      break;
    case Link::kSocket:
      call(socketCaller);
      break;
    case Link::kPort:
      call(portCaller);
      break;
  }
  EXPECT_EQ(terminal.waitExit(), 0);

  // The script's log names the caller and the kind of drop file.
  std::string kind = dropFile.filename().string();
  std::transform(kind.begin(), kind.end(), kind.begin(), ::toupper);
  const std::string log = readFile(doorDir / "door.log");
  EXPECT_NE(log.find("start: caller \"Ann Caller\", " + kind + ", 45 minutes left"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("end: returned to the BBS, exit status 0"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EveryBbs, ExampleWay, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           return std::string(way.param.name);
                         });

}  // namespace
}  // namespace hrmd::testing
