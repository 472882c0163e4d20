// The builder's options, read from its command line:
//   quillbrn [options] [NODELIST]
//   quillbrn --from DIR [options]
//   quillbrn --probe DIR [options]
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "net/address_rules.h"
#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/list/record_fitter.h"
#include "quillbrn/runs/prober.h"

namespace hrmd::quillbrn {

struct BuilderOptions {
  std::string nodeList = "NODELIST.BBS";
  InputFormat format = InputFormat::kNodeList;
  std::optional<std::string> outputDirectory;  // -o DIR
  std::optional<std::string> installRoot;      // --install ROOT
  std::optional<std::string> diffFile;         // --diff NODEDIFF; nodeList is the old list
  std::optional<std::string> fromDirectory;    // --from DIR: the newest list there
  // --keep N: of the lists --from wrote into DIR, the newest N stay.
  size_t keep = 2;
  EntryFilters filters;
  bool telnetFile = true;      // false: --no-telnet
  bool wide = false;           // --wide: the wide layout
  bool classicChosen = false;  // --classic: the classic layout, knowingly
  const Layout& layout() const { return wide ? kWideLayout : kClassicLayout; }
  // --answered-within DAYS: boards whose telnet address the probe found
  // silent for longer are left out.
  std::optional<int> answeredWithinDays;
  // --probe DIR: a probe of DIR's database, not a build; its ranges
  // allowed (--probe-allow) and its limits.
  std::optional<std::string> probeDirectory;
  std::vector<net::AddressRange> probeAllowed;
  ProbeLimits probeLimits;
  bool strict = false;
  bool quiet = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name. Long options take their
// value as the next argument or after "="; "--" ends the options. Throws
// BuildError with status kExitBadCommandLine and one sentence saying what
// is wrong: an unknown option, a missing, bad or repeated value, options
// that cannot be used together, or more than one node list.
BuilderOptions parseBuilderOptions(const std::vector<std::string>& args);

// The --help text.
extern const char kHelpText[];
// The --version text.
extern const char kVersionText[];

}  // namespace hrmd::quillbrn
