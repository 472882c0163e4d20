// The manual pages and --help name the same options, for both programs,
// and man shows each page without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/command_output.h"

namespace hrmd::testing {
namespace {

// The option names (-D, --bbs-name) among the words of `text`.
std::set<std::string> optionNames(const std::string& text) {
  static const std::regex kOption("(^|[\\s\",])(--?[A-Za-z0-9][A-Za-z0-9-]*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kOption);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

// The options --help lists: its lines that begin with two spaces and a
// dash, up to the gap before the description.
std::set<std::string> helpOptions(const std::string& help) {
  std::set<std::string> names;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    const std::string column = line.substr(2, line.find("  ", 2) - 2);
    for (const std::string& name : optionNames(column)) names.insert(name);
  }
  return names;
}

// The options the page's OPTIONS section describes: the first line of
// each .TP entry there, with roff's escapes taken out.
std::set<std::string> manOptions(const std::string& page) {
  std::ifstream in(page);
  std::set<std::string> names;
  bool inOptions = false;
  bool tagLine = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (tagLine) {
      line = std::regex_replace(line, std::regex("\\\\-"), "-");
      line = std::regex_replace(line, std::regex("\\\\f[BIRP]"), " ");
      for (const std::string& name : optionNames(line)) names.insert(name);
    }
    tagLine = line == ".TP";
  }
  return names;
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

struct Program {
  const char* binary;
  const char* page;
};
const Program kPrograms[] = {
    {HRMD_DOOR_BINARY, HRMD_MAN_DIR "/harrowmeldine.1"},
    {HRMD_QUILLBRN_BINARY, HRMD_MAN_DIR "/quillbrn.1"},
};

TEST(ManPages, NameTheOptionsThatHelpLists) {
  for (const Program& program : kPrograms) {
    const CommandOutput help = runCommand(std::string("'") + program.binary + "' --help");
    ASSERT_EQ(help.status, 0) << program.binary;
    const std::set<std::string> listed = helpOptions(help.text);
    const std::set<std::string> described = manOptions(program.page);
    ASSERT_GE(listed.size(), 5u) << help.text;
    std::set<std::string> missing, extra;
    for (const std::string& name : listed) {
      if (!described.count(name)) missing.insert(name);
    }
    for (const std::string& name : described) {
      if (!listed.count(name)) extra.insert(name);
    }
    EXPECT_EQ(joined(missing), "") << program.page << " lacks what --help lists";
    EXPECT_EQ(joined(extra), "") << program.page << " has options --help does not list";
  }
}

TEST(ManPages, ReadTheirOptionsFromTheTagLinesOnly) {
  const std::string page = ::testing::TempDir() + "/options.1";
  std::ofstream(page) << ".TH T 1\n.SH DESCRIPTION\n.TP\n.B \\-\\-not\\-an\\-option\n"
                         ".SH OPTIONS\n.TP\n.BR \\-o \", \" \\-\\-output \" \\fIDIR\\fR\"\n"
                         "Write \\-\\-into DIR.\n.TP\n.BI \\-\\-sysop \" \\(dqFIRST LAST\\(dq\"\n"
                         ".SH FILES\n.TP\n.B \\-\\-neither\n";
  EXPECT_EQ(joined(manOptions(page)), "--output --sysop -o ");
  EXPECT_EQ(joined(helpOptions("Usage: x [-q]\n  -o, --output DIR   write into DIR\n"
                               "                     or --not-this\n"
                               "  --sysop \"FIRST LAST\"  the sysop (see -x)\n")),
            "--output --sysop -o ");
}

TEST(ManPages, ShowWithoutAWarning) {
  for (const char* page : {"harrowmeldine.1", "quillbrn.1", "harrowmeldine.5"}) {
    const CommandOutput shown = runCommand(std::string("MANWIDTH=80 man --warnings -l -Tutf8 '") +
                                           HRMD_MAN_DIR + "/" + page + "' 2>&1 >/dev/null");
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.text, "") << page;
  }
}

}  // namespace
}  // namespace hrmd::testing
