// The builder's command line: quillbrn [options] [NODELIST], or
// quillbrn --from DIR [options].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillbrn/node_list_reader.h"
#include "quillbrn/record_fitter.h"

namespace hrmd::quillbrn {

struct Options {
  std::string nodeList = "NODELIST.BBS";
  InputFormat format = InputFormat::kNodeList;
  std::optional<std::string> outputDirectory;  // -o DIR
  std::optional<std::string> installRoot;      // --install ROOT
  std::optional<std::string> diffFile;         // --diff NODEDIFF; nodeList is the old list
  std::optional<std::string> fromDirectory;    // --from DIR: the newest list there
  EntryFilters filters;
  bool strict = false;
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

struct CommandLine {
  Options options;
  // Empty when the command line is good; otherwise one sentence saying
  // what is wrong with it.
  std::string error;
};

// `args` excludes the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The --help text.
extern const char kHelpText[];
// The --version text.
extern const char kVersionText[];

}  // namespace hrmd::quillbrn
