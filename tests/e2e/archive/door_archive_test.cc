// The door archive as a sysop gets it from a file area: unpacked with unzip
// into a fresh directory, its FILE_ID.DIZ of the shape file areas show, its
// documentation and examples whole, and each architecture's two programs
// linked statically and run from there (arm64's and armhf's under
// qemu-user): their versions, a build of the sample list packed with 7-Zip,
// and a call of the door to the main menu and back; the build machine's
// pair under strace, which shows that neither opens any file of the
// system's libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quillbrn/archive_packer.h"
#include "support/command_output.h"
#include "support/loopback_boards.h"
#include "support/markdown_links.h"
#include "support/scratch_directory.h"
#include "support/scripted_caller.h"

namespace hrmd::testing {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

CommandOutput run(const std::string& command) {
  return runCommand(command + " 2>&1");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the ELF header of a program says of it.
struct ElfFacts {
  bool elf = false;
  int machine = -1;          // e_machine: 62 x86-64, 183 AArch64, 40 ARM
  bool interpreter = false;  // a PT_INTERP header: the program needs a dynamic loader
};

uint64_t littleEndian(const std::string& bytes, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

ElfFacts elfFacts(const fs::path& path) {
  const std::string bytes = readFile(path);
  ElfFacts facts;
  if (bytes.size() < 64 ||
      bytes.compare(0, 4,
                    "\x7f"
                    "ELF") != 0 ||
      bytes[5] != 1) {
    return facts;
  }
  facts.elf = true;
  const bool wide = bytes[4] == 2;
  facts.machine = static_cast<int>(littleEndian(bytes, 18, 2));
  const uint64_t table = wide ? littleEndian(bytes, 32, 8) : littleEndian(bytes, 28, 4);
  const uint64_t entrySize = littleEndian(bytes, wide ? 54 : 42, 2);
  const uint64_t entries = littleEndian(bytes, wide ? 56 : 44, 2);
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = table + i * entrySize;
    if (at + 4 <= bytes.size() && littleEndian(bytes, at, 4) == 3) facts.interpreter = true;
  }
  return facts;
}

class DoorArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new ScratchDirectory(Cwd::kKeep);
    unpacked_ = run("unzip -q " + quoted(HRMD_ARCHIVE_FILE) + " -d " + quoted(root_->path()));
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(unpacked_.status, 0) << unpacked_.text; }
  static fs::path unpacked(const std::string& path) { return root_->path() / path; }

  static ScratchDirectory* root_;
  static CommandOutput unpacked_;
};
ScratchDirectory* DoorArchive::root_ = nullptr;
CommandOutput DoorArchive::unpacked_;

TEST_F(DoorArchive, FileIdDizComesFirstAndHasTheShapeFileAreasShow) {
  const CommandOutput names = run("unzip -Z1 " + quoted(HRMD_ARCHIVE_FILE));
  EXPECT_TRUE(names.text.starts_with("FILE_ID.DIZ\n")) << names.text;

  const std::string diz = readFile(unpacked("FILE_ID.DIZ"));
  ASSERT_TRUE(diz.ends_with("\r\n")) << diz;
  std::vector<std::string> lines;
  for (size_t start = 0; start < diz.size();) {
    const size_t end = diz.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF: " << diz.substr(start);
    lines.push_back(diz.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_LE(lines.size(), 10u) << diz;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 45u) << line;
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "not plain ASCII: " << line;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("Harrowmeldine " HRMD_VERSION " ")) << lines[0];
}

TEST_F(DoorArchive, CarriesTheDocumentationTheExamplesAndTheSampleAsTheTreeHasThem) {
  const fs::path source = HRMD_SOURCE_DIR;
  for (const char* file : {"docs/sysop-guide.md", "LICENSE", "docs/quillbrn.md"}) {
    EXPECT_EQ(readFile(unpacked(file)), readFile(source / file)) << file;
  }
  EXPECT_EQ(readFile(unpacked("SAMPLE.LST")), readFile(source / "data/sample/SAMPLE.LST"));
  EXPECT_EQ(readFile(unpacked("LANTERN.LST")), readFile(source / "data/present-day/NODELIST.233"));

  for (const auto& entry : fs::recursive_directory_iterator(source / "examples")) {
    if (!entry.is_regular_file()) continue;
    const fs::path name = fs::relative(entry.path(), source);
    EXPECT_EQ(readFile(unpacked(name)), readFile(entry.path())) << name;
    const bool script = name.filename().string().starts_with("run");
    EXPECT_EQ(fs::status(unpacked(name)).permissions(), script ? fs::perms(0755) : fs::perms(0644))
        << name;
  }

  // Each screenshot as the door's own bytes, to show on a BBS, and drawn.
  int screens = 0;
  for (const auto& entry : fs::directory_iterator(source / "docs/screens")) {
    if (entry.path().extension() != ".png") continue;
    ++screens;
    const std::string name = entry.path().stem().string();
    EXPECT_EQ(readFile(unpacked("docs/screens/" + name + ".png")), readFile(entry.path())) << name;
    EXPECT_NE(readFile(unpacked("docs/screens/" + name + ".ans")).find("\x1b["), std::string::npos)
        << name << ".ans";
  }
  EXPECT_GT(screens, 0);

  // The manual pages as plain text: no overstrike and no escape sequence.
  for (const char* page : {"harrowmeldine.1", "quillbrn.1", "harrowmeldine.5"}) {
    const std::string text = readFile(unpacked(std::string("man/") + page + ".txt"));
    EXPECT_NE(text.find("NAME"), std::string::npos) << page;
    EXPECT_EQ(text.find_first_of("\b\x1b"), std::string::npos) << page;
  }

  // What the guide links to comes with it.
  for (const std::string& link : relativeLinks(readFile(unpacked("docs/sysop-guide.md")))) {
    EXPECT_TRUE(fs::is_regular_file(unpacked("docs/" + link))) << link << " leads to no file";
  }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The sysop's first hour, as the guide gives it: the archive unpacked in
// the door's directory (a space in its path), the node list in nodelist/,
// the database built by the cron example's command (its PATH, its line),
// one run script copied and its directory set, and a call through it as the
// BBS makes one. No other step: the scripts find the programs as the
// archive is unpacked. And the guide's try of the present-day list, on the
// list the archive carries.
TEST_F(DoorArchive, UnpackedCopyOneExampleBuildAndCall) {
  ScratchDirectory scratch{Cwd::kKeep};
  const fs::path doorPath = scratch.path() / "the door";
  const std::string dir = doorPath.string();
  ASSERT_EQ(run("unzip -q " + quoted(HRMD_ARCHIVE_FILE) + " -d " + testing::quoted(dir)).status, 0);
  fs::create_directory(doorPath / "nodelist");
  fs::copy_file(doorPath / "SAMPLE.LST", doorPath / "nodelist/NODELIST.002");

  // The cron example's PATH and command, in this door's directory.
  std::string cron = readFile(doorPath / "examples/cron.d/harrowmeldine");
  replaceAll(cron, "/sbbs/xtrn/hrmd", dir);
  std::string path, command;
  std::istringstream lines(cron);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("PATH=")) path = line.substr(5);
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 6; ++i) fields >> field;  // five times and the user
      std::getline(fields, command);
    }
  }
  ASSERT_FALSE(path.empty()) << cron;
  ASSERT_FALSE(command.empty()) << cron;
  const CommandOutput built =
      run("env -i PATH=" + testing::quoted(path) + " sh -c " + testing::quoted(command));
  ASSERT_EQ(built.status, 0) << command << ": " << built.text;
  ASSERT_TRUE(fs::is_regular_file(doorPath / "db/current/HRMD.DAT")) << built.text;

  // The present-day list, as the guide tries it in the door's directory.
  const CommandOutput lantern =
      run("cd " + testing::quoted(dir) +
          " && mkdir lantern && ./quillbrn -v --wide --callers-only -o lantern LANTERN.LST");
  EXPECT_EQ(lantern.status, 0) << lantern.text;
  EXPECT_TRUE(fs::is_regular_file(doorPath / "lantern/HRMDWIDE.DAT")) << lantern.text;

  // ENiGMA's stdio run script, its directory set, and the drop file it
  // is handed.
  std::string script = readFile(doorPath / "examples/enigma/run");
  replaceAll(script, "dir=\"/enigma-bbs/doors/hrmd\"", "dir=\"" + dir + "\"");
  scratch.write("the door/run", script);
  fs::permissions(doorPath / "run", fs::perms(0755));
  fs::create_directory(doorPath / "node1");
  scratch.write(
      "the door/node1/DOOR32.SYS",
      "0\r\n0\r\n38400\r\nA BBS 1.0\r\n7\r\nAnn Caller\r\nannc\r\n20\r\n45\r\n1\r\n1\r\n");

  CallerStart start;
  start.argv = {dir + "/run", dir + "/node1/DOOR32.SYS"};
  start.directory = dir;
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("minutes remaining)", 60)) << caller.pendingText();
  caller.send("J");
  ASSERT_TRUE(caller.waitFor("Press (Y) or (N)", 60)) << caller.pendingText();
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor("Returning to Your BBS Name", 60)) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(60), 0);
  const std::string log = readFile(doorPath / "door.log");
  EXPECT_NE(log.find("start: caller \"Ann Caller\", DOOR32.SYS, 45 minutes left"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("end: returned to the BBS, exit status 0"), std::string::npos) << log;
}

// One architecture's pair of programs, and what runs them here.
struct Architecture {
  const char* name;
  const char* emulator;  // qemu-user for a foreign one; nullptr: the build machine's own
  int machine;           // the ELF header's e_machine
};

const Architecture kArchitectures[] = {
    {"amd64", nullptr, 62},
    {"arm64", "qemu-aarch64-static", 183},
    {"armhf", "qemu-arm-static", 40},
};

void PrintTo(const Architecture& architecture, std::ostream* out) {
  *out << architecture.name;
}

// Where a program is found on the PATH; empty when it is not.
std::string onPath(const std::string& program) {
  std::string path = runCommand("command -v " + program).text;
  if (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

// The paths a program traced by strace opened, or tried to, that belong to
// the system's libraries: shared objects, conversion modules, locales, NSS.
std::vector<std::string> systemLibrariesOpened(const std::string& trace) {
  std::vector<std::string> found;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find("open");
    const size_t quote = line.find('"', open);
    if (open == std::string::npos || quote == std::string::npos) continue;
    const std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    if (path.ends_with(".so") || path.find(".so.") != std::string::npos ||
        path.find("/gconv/") != std::string::npos || path.find("/locale") != std::string::npos ||
        path.find("nsswitch") != std::string::npos) {
      found.push_back(path);
    }
  }
  return found;
}

class ArchivePrograms : public DoorArchive, public ::testing::WithParamInterface<Architecture> {
 protected:
  // The command line that runs `program` of this architecture here.
  std::vector<std::string> runner(const std::string& program) const {
    std::vector<std::string> argv;
    if (GetParam().emulator != nullptr) argv.push_back(onPath(GetParam().emulator));
    argv.push_back(unpacked(std::string(GetParam().name) + "/" + program).string());
    return argv;
  }
  std::string shellRunner(const std::string& program) const {
    std::string line;
    for (const std::string& word : runner(program)) line += quoted(word) + " ";
    return line;
  }
};

TEST_P(ArchivePrograms, AreStaticProgramsOfTheirArchitecture) {
  for (const char* program : {"harrowmeldine", "quillbrn"}) {
    const fs::path path = unpacked(std::string(GetParam().name) + "/" + program);
    const ElfFacts facts = elfFacts(path);
    ASSERT_TRUE(facts.elf) << path;
    EXPECT_EQ(facts.machine, GetParam().machine) << path;
    EXPECT_FALSE(facts.interpreter) << path << " needs a dynamic loader";
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0755)) << path;
  }
}

TEST_P(ArchivePrograms, RunFromTheArchiveBuildTheSampleAndTakeACall) {
  if (GetParam().emulator != nullptr) {
    ASSERT_FALSE(onPath(GetParam().emulator).empty()) << GetParam().emulator << " is missing";
  }
  for (const char* program : {"harrowmeldine", "quillbrn"}) {
    const CommandOutput version = run(shellRunner(program) + "--version");
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.text, std::string(program) + " " HRMD_VERSION "\n");
  }

  // Traced on the build machine, where strace can follow the programs. The
  // list comes packed with 7-Zip, whose UTF-16 file names libarchive
  // converts, the one conversion a static glibc would fetch from the system.
  const bool traced = GetParam().emulator == nullptr;
  const std::string strace = traced ? onPath("strace") : "";
  if (traced) {
    ASSERT_FALSE(strace.empty()) << "strace is missing";
  }
  ScratchDirectory db{Cwd::kKeep};
  db.write("NODELIST.705",
           packArchive(Packer::kSevenZip, {{"NODELIST.052", readFile(unpacked("SAMPLE.LST"))}}));
  const std::string quillbrnTrace = db.file("quillbrn.trace");
  const std::string build =
      (traced ? quoted(strace) + " -f -qq -e trace=open,openat -o " + quoted(quillbrnTrace) + " "
              : std::string()) +
      shellRunner("quillbrn") + "--country 1 -o " + quoted(db.path()) + " " +
      quoted(db.file("NODELIST.705"));
  const CommandOutput built = run(build);
  ASSERT_EQ(built.status, 0) << built.text;
  EXPECT_NE(built.text.find("320 records written to "), std::string::npos) << built.text;

  const std::string doorTrace = db.file("door.trace");
  CallerStart start;
  if (traced) start.argv = {strace, "-f", "-qq", "-e", "trace=open,openat", "-o", doorTrace};
  for (const std::string& word : runner("harrowmeldine")) start.argv.push_back(word);
  for (const char* word : {"-L", "--caller", "Ann Caller", "--bbs-name", "Archive BBS", "--log",
                           "door.log", "--minutes", "30"}) {
    start.argv.push_back(word);
  }
  start.directory = db.path();
  ScriptedCaller caller(start);
  ASSERT_TRUE(caller.started());
  ASSERT_TRUE(caller.waitFor("minutes remaining)", 60)) << caller.pendingText();
  caller.send("J");
  ASSERT_TRUE(caller.waitFor("Press (Y) or (N)", 60)) << caller.pendingText();
  caller.send("Y");
  ASSERT_TRUE(caller.waitFor("Returning to Archive BBS", 60)) << caller.pendingText();
  EXPECT_EQ(caller.waitExit(60), 0);
  EXPECT_NE(readFile(db.path() / "door.log").find("end: returned to the BBS"), std::string::npos);

  if (traced) {
    for (const std::string& trace : {quillbrnTrace, doorTrace}) {
      const std::string text = readFile(trace);
      EXPECT_NE(text.find("open"), std::string::npos) << trace << " traced nothing";
      for (const std::string& path : systemLibrariesOpened(text)) {
        ADD_FAILURE() << fs::path(trace).stem().string() << " opened " << path;
      }
    }
  }
}

// The probe resolves names with the c-ares it carries, so a static program
// needs none of the system's name service modules: a name from a hosts file
// (CARES_HOSTS) leads to a board on loopback, which answers, and the
// traced program opens no shared object.
TEST_P(ArchivePrograms, ProbeResolvesNamesWithoutTheSystemsLibraries) {
  LoopbackBoards boards;
  const int port = boards.add(BoardKind::kBanner);
  boards.serve();
  ScratchDirectory db{Cwd::kKeep};
  db.write("NODELIST.BBS",
           ";A Loop\r\nHost,100,Loop,Conway_AR,Sy,Unpublished,9600,CM\r\n"
           ",1,Board,Conway_AR,Sy,Unpublished,9600,CM,ITN:" +
               std::to_string(port) + ",INA:board.example.net\r\n");
  db.write("hosts", "127.0.0.1 board.example.net\n");
  const CommandOutput built = run(shellRunner("quillbrn") + "-q -o " + quoted(db.path()) + " " +
                                  quoted(db.file("NODELIST.BBS")));
  ASSERT_EQ(built.status, 0) << built.text;
  const bool traced = GetParam().emulator == nullptr;
  const std::string trace = db.file("probe.trace");
  const std::string strace =
      traced ? quoted(onPath("strace")) + " -f -qq -e trace=open,openat -o " + quoted(trace) + " "
             : std::string();
  const CommandOutput probed =
      run("CARES_HOSTS=" + quoted(db.file("hosts")) + " " + strace + shellRunner("quillbrn") +
          "--probe " + quoted(db.path()) + " --probe-allow 127.0.0.0/8");
  EXPECT_EQ(probed.status, 0) << probed.text;
  EXPECT_EQ(probed.text, "quillbrn: 1 telnet address tried in 0 s: 1 answered\n");
  if (traced) {
    const std::string text = readFile(trace);
    EXPECT_NE(text.find("hosts"), std::string::npos) << "the hosts file was not read";
    for (const std::string& path : systemLibrariesOpened(text)) {
      // c-ares reads nsswitch.conf itself, as text, for the order of its
      // lookups; what would mean the C library's modules is a shared object.
      if (path.find("nsswitch") == std::string::npos) ADD_FAILURE() << "the probe opened " << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachArchitecture, ArchivePrograms, ::testing::ValuesIn(kArchitectures),
                         [](const ::testing::TestParamInfo<Architecture>& architecture) {
                           return std::string(architecture.param.name);
                         });

}  // namespace
}  // namespace hrmd::testing
