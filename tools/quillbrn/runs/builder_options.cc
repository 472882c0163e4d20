/*
 * Turns the program's arguments into a BuilderOptions, or stops with a BuildError carrying one
 * sentence and the bad-command-line status. parseBuilderOptions walks the arguments once: a table
 * lookup names the option, apply checks its value and stores it, and whatever is no option is
 * collected as a node list. What can't be judged until the whole line is read, such as clashing
 * options, is noted in Given and settled afterwards by finish, which also picks the list and its
 * format. So a bad value is reported before a bad combination, wherever the two stand on the line.
 */
#include "quillbrn/runs/builder_options.h"

#include <set>

#include "quillbrn/report/build_error.h"
#include "text/case_folding.h"
#include "text/decimal_number.h"
#include "text/option_table.h"

namespace hrmd::quillbrn {

// The defaults quoted here are plain text, tied to nothing: NODELIST.BBS and the 2 of --keep
// repeat the initial values in BuilderOptions, so a change there has to be made here too.
const char kHelpText[] =
    "Usage: quillbrn [options] [NODELIST]\n"
    "       quillbrn --from DIR [options]\n"
    "       quillbrn --probe DIR [probe options]\n"
    "Builds the Harrowmeldine node database (HRMD.DAT, its 14 index files and the\n"
    "telnet file HRMDTEL.DAT) from a FidoNet-style node list (default NODELIST.BBS)\n"
    "or a CSV list. A node list or difference file may be a ZIP, 7-Zip, RAR or LHA\n"
    "archive holding one.\n"
    "\n"
    "  -o, --output DIR   write the database into DIR (default: current directory),\n"
    "                     file by file: a door running there, or a build killed\n"
    "                     part-way, can meet a mixed database; use --install\n"
    "  --install ROOT     build into ROOT/db-<time> and switch the link ROOT/current\n"
    "                     to it in one step, the only way safe under a running door\n"
    "                     or a crash; the previous build is kept, older ones\n"
    "                     removed once no running door reads them\n"
    "  --zone Z           keep only zone Z (repeatable)\n"
    "  --region R         keep only region R (repeatable)\n"
    "  --net N            keep only net N (repeatable)\n"
    "  --country CC       drop the country code CC- from telephone numbers\n"
    "  --callers-only     leave out the boards flagged MO (no human callers)\n"
    "  --no-telnet        write no telnet file; the door then shows no telnet lines\n"
    "  --wide             write a wide database: every board with its whole address\n"
    "                     (2:5020/1234) and whole texts, up to 999,999 boards; a\n"
    "                     later run over it says --wide again, or --classic\n"
    "  --classic          write the classic database (the default) knowingly: over a\n"
    "                     wide one, and -q then leaves out the boards it cannot hold\n"
    "  --csv              read net,node,phone,baud,city,bbs,sysop[,last name]\n"
    "                     (the default for a file ending in .csv)\n"
    "  --diff NODEDIFF    apply the difference file NODEDIFF to NODELIST, write\n"
    "                     the new list beside it and build from that\n"
    "  --from DIR         start from the newest node list in DIR, apply every\n"
    "                     difference file there that continues it, write each new\n"
    "                     list into DIR as NODELIST.nnn and build from the newest;\n"
    "                     with nothing new, leave the database as it is\n"
    "  --keep N           with --from, keep the newest N lists it wrote into DIR\n"
    "                     (default 2) and remove its own older ones\n"
    "  --answered-within DAYS  leave out the boards whose telnet address has not\n"
    "                     answered a probe for DAYS days (boards never probed, and\n"
    "                     those without a telnet address, are kept)\n"
    "  --strict           stop at a bad line or a checksum mismatch\n"
    "  -q, --quiet        print only errors and the warnings that need the sysop: a\n"
    "                     checksum mismatch, and --from's warnings\n"
    "  -v, --verbose      list each skipped entry and cut field with its line\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Probing which boards still answer:\n"
    "  --probe DIR        try every telnet address of the database in DIR (an\n"
    "                     --install ROOT, or a database directory) once, and write\n"
    "                     what each gave into DIR/HRMDPRB.DAT for the door\n"
    "  --probe-allow CIDR  try addresses of this range too (repeatable); private,\n"
    "                     shared, link-local, loopback, multicast and reserved\n"
    "                     addresses are otherwise not tried\n"
    "  --probe-concurrency N  addresses tried at once (default 32)\n"
    "  --connect-wait S   seconds to resolve and connect (default 10)\n"
    "  --first-byte-wait S  seconds for the board's first byte (default 5)\n"
    "\n"
    "Exit status: 0 built (or up to date, or probed), 1 the run failed, 2 bad\n"
    "command line.\n";

// HRMD_VERSION has to be a string literal macro, since the three pieces are joined by the
// compiler.
const char kVersionText[] = "quillbrn " HRMD_VERSION "\n";

namespace {

// A new option needs a row in kOptions, a case in apply and, if it belongs to one kind of run, a
// place in onlyForBuilds or onlyForProbes. Without that last step it is accepted in both kinds of
// run with no error.
enum class Option {
  kOutput,
  kInstall,
  kDiff,
  kFrom,
  kKeep,
  kZone,
  kRegion,
  kNet,
  kCountry,
  kCallersOnly,
  kNoTelnet,
  kWide,
  kClassic,
  kCsv,
  kStrict,
  kAnsweredWithin,
  kProbe,
  kProbeAllow,
  kProbeConcurrency,
  kConnectWait,
  kFirstByteWait,
  kQuiet,
  kVerbose,
  kHelp,
  kVersion
};

using Row = OptionRow<Option>;

// The third column decides how the next argument is read: with true, an option lacking "=value"
// swallows the argument after it; with false, a value given by "=" makes the option unknown.
constexpr Row kOptions[] = {
    {"--output", "-o", true, Option::kOutput},
    {"--install", "", true, Option::kInstall},
    {"--diff", "", true, Option::kDiff},
    {"--from", "", true, Option::kFrom},
    {"--keep", "", true, Option::kKeep},
    {"--zone", "", true, Option::kZone},
    {"--region", "", true, Option::kRegion},
    {"--net", "", true, Option::kNet},
    {"--country", "", true, Option::kCountry},
    {"--callers-only", "", false, Option::kCallersOnly},
    {"--no-telnet", "", false, Option::kNoTelnet},
    {"--wide", "", false, Option::kWide},
    {"--classic", "", false, Option::kClassic},
    {"--csv", "", false, Option::kCsv},
    {"--strict", "", false, Option::kStrict},
    {"--answered-within", "", true, Option::kAnsweredWithin},
    {"--probe", "", true, Option::kProbe},
    {"--probe-allow", "", true, Option::kProbeAllow},
    {"--probe-concurrency", "", true, Option::kProbeConcurrency},
    {"--connect-wait", "", true, Option::kConnectWait},
    {"--first-byte-wait", "", true, Option::kFirstByteWait},
    {"--quiet", "-q", false, Option::kQuiet},
    {"--verbose", "-v", false, Option::kVerbose},
    {"--help", "-h", false, Option::kHelp},
    {"--version", "", false, Option::kVersion},
};

// What the arguments say one by one, before the line is checked as a whole.
struct Given {
  BuilderOptions options;
  // Kept apart from options.format, because finish has to tell a spelled-out --csv, which --from
  // refuses, from a format derived from the list's name.
  bool csv = false;                // --csv
  // options.keep starts at 2, so its value can't show whether --keep was given; this flag can.
  bool keep = false;               // --keep
  std::vector<std::string> lists;  // the node lists named
  // The first option given that only a build takes, and the first that
  // only --probe takes, as spelled; empty for none.
  std::string buildOption;
  std::string probeOption;
  std::set<Option> once;  // the options of one value given so far
};

// Being noreturn lets callers go on without an else: listNumber dereferences its number right
// after the check. runQuillbrn prints the sentence after "quillbrn: " and returns the status, so
// sentences carry neither prefix nor line end.
[[noreturn]] void badCommandLine(const std::string& sentence) {
  throw BuildError(sentence, kExitBadCommandLine);
}

bool endsWithCsv(const std::string& name) {
  // The length is tested first because size() - 4 would wrap round for a shorter name such as
  // "a.c", and substr would then throw std::out_of_range.
  return name.size() >= 4 && equalFolded(std::string_view(name).substr(name.size() - 4), ".csv");
}

// The option `arg` names, exactly or as "--name=value"; none for an unknown
// one, for an option without a value that is given one, and for a value
// joined to a short form ("-oDIR"), which the builder does not read.
const Row* findBuilderOption(const std::string& arg, OptionUse& use) {
  const Row* row = findOption<Option>(kOptions, arg, use);
  // The caller reports a null result for an argument starting with "-" as an unknown option, so
  // "--quiet=1" and "-oDIR" both end in that message, quoted whole.
  if (!row || use.joined || (use.value && !row->takesValue)) return nullptr;
  return row;
}

// The optional itself remembers that the option was given. An empty value, as in "--output=", is
// refused first, so a filled target never holds an empty path.
void setOnce(std::string_view name, const std::string& value, std::optional<std::string>& target) {
  if (value.empty()) badCommandLine(std::string(name) + " needs a value");
  if (target) badCommandLine(std::string(name) + " is given twice");
  target = value;
}

// A zone, region or net number as a node list can hold it.
int listNumber(std::string_view name, const std::string& value) {
  // 0 is a valid number here, so a failed read has to stay distinct from it; the value_or(0)
  // shortcut used for the other numbers would let bad text through as 0.
  const std::optional<int> number = readDecimal(value, 32767);
  if (!number) {
    badCommandLine(std::string(name) + " needs a number from 0 to 32767, not '" + value + "'");
  }
  return *number;
}

// The code stays text and is checked for length and digits alone, not against the table behind
// isCountryCode: "9999" passes, "12345" and "4a" don't.
std::string countryCode(const std::string& value) {
  if (value.size() > 4 || !allDigits(value)) {
    badCommandLine("--country needs a telephone country code such as 1 or 49, not '" + value + "'");
  }
  return value;
}

// Seconds of a probe's wait.
double waitSeconds(std::string_view name, const std::string& value) {
  // 0 lies outside the accepted range, so it can stand for a failed read as well: "0", "abc" and
  // "601" all arrive here as 0 and share one message.
  const int seconds = readDecimal(value, 600).value_or(0);
  if (seconds < 1) {
    badCommandLine(std::string(name) + " needs a number of seconds from 1 to 600, not '" + value +
                   "'");
  }
  return seconds;
}

// Options only a build takes, and only a probe: each kind refused with
// the other.
bool onlyForBuilds(Option option) {
  // The options left to the default, such as -q and -v, go with either kind of run.
  switch (option) {
    case Option::kOutput:
    case Option::kInstall:
    case Option::kDiff:
    case Option::kFrom:
    case Option::kKeep:
    case Option::kZone:
    case Option::kRegion:
    case Option::kNet:
    case Option::kCountry:
    case Option::kCallersOnly:
    case Option::kNoTelnet:
    case Option::kWide:
    case Option::kClassic:
    case Option::kCsv:
    case Option::kStrict:
    case Option::kAnsweredWithin:
      return true;
    default:
      return false;
  }
}

bool onlyForProbes(Option option) {
  return option == Option::kProbeAllow || option == Option::kProbeConcurrency ||
         option == Option::kConnectWait || option == Option::kFirstByteWait;
}

// `name` is the option as the user spelled it, so that messages quote the same form. Values are
// checked here one at a time; nothing here depends on options that may still follow.
void apply(const Row& row, std::string_view name, const std::string& value, Given& given) {
  BuilderOptions& o = given.options;
  // The first name is kept and later ones ignored, so finish can quote one option that clashes
  // with the kind of run.
  if (onlyForBuilds(row.option) && given.buildOption.empty()) given.buildOption = name;
  if (onlyForProbes(row.option) && given.probeOption.empty()) given.probeOption = name;
  // These four are tracked in `once`. The paths are guarded by setOnce and --keep by its own flag,
  // while the filters and --probe-allow may repeat and add up.
  const bool single = row.option == Option::kAnsweredWithin ||
                      row.option == Option::kProbeConcurrency ||
                      row.option == Option::kConnectWait || row.option == Option::kFirstByteWait;
  // insert reports false in `second` when the option is already in the set, so a repeat is refused
  // even with the same value.
  if (single && !given.once.insert(row.option).second) {
    badCommandLine(std::string(name) + " is given twice");
  }
  switch (row.option) {
    case Option::kOutput:
      setOnce(name, value, o.outputDirectory);
      return;
    case Option::kInstall:
      setOnce(name, value, o.installRoot);
      return;
    case Option::kDiff:
      setOnce(name, value, o.diffFile);
      return;
    case Option::kFrom:
      setOnce(name, value, o.fromDirectory);
      return;
    case Option::kKeep: {
      if (given.keep) badCommandLine("--keep is given twice");
      given.keep = true;
      // "0", "1000" and "two" all become 0 and fail the test below, which also makes the cast to
      // size_t safe from negative numbers.
      const int keep = readDecimal(value, 999).value_or(0);
      if (keep < 1) {
        badCommandLine("--keep needs a number of lists from 1 to 999, not '" + value + "'");
      }
      o.keep = static_cast<size_t>(keep);
      return;
    }
    case Option::kZone:
      o.filters.zones.insert(listNumber(name, value));
      return;
    case Option::kRegion:
      o.filters.regions.insert(listNumber(name, value));
      return;
    case Option::kNet:
      o.filters.nets.insert(listNumber(name, value));
      return;
    case Option::kCountry:
      o.filters.countryCodes.push_back(countryCode(value));
      return;
    case Option::kCallersOnly:
      o.filters.callersOnly = true;
      return;
    case Option::kNoTelnet:
      o.telnetFile = false;
      return;
    case Option::kWide:
      o.wide = true;
      return;
    case Option::kClassic:
      // layout() doesn't read this flag; leaving `wide` false is enough for the classic layout. It
      // matters to checkLayoutKept, which stops a run over a wide database unless --wide or
      // --classic was given.
      o.classicChosen = true;
      return;
    case Option::kCsv:
      given.csv = true;
      return;
    case Option::kStrict:
      o.strict = true;
      return;
    case Option::kAnsweredWithin: {
      const int days = readDecimal(value, 3650).value_or(0);
      if (days < 1) {
        badCommandLine("--answered-within needs a number of days from 1 to 3650, not '" + value +
                       "'");
      }
      o.answeredWithinDays = days;
      return;
    }
    case Option::kProbe:
      setOnce(name, value, o.probeDirectory);
      return;
    case Option::kProbeAllow: {
      // An unreadable range comes back empty and is refused here, so probeAllowed holds parsed
      // ranges, in the order given.
      const std::optional<net::AddressRange> range = net::AddressRange::parse(value);
      if (!range) {
        badCommandLine(
            "--probe-allow needs an address range such as 192.168.1.0/24 or fd00::/8, "
            "not '" +
            value + "'");
      }
      o.probeAllowed.push_back(*range);
      return;
    }
    case Option::kProbeConcurrency: {
      const int n = readDecimal(value, 1024).value_or(0);
      if (n < 1) {
        badCommandLine("--probe-concurrency needs a number of addresses from 1 to 1024, not '" +
                       value + "'");
      }
      o.probeLimits.concurrency = n;
      return;
    }
    case Option::kConnectWait:
      o.probeLimits.connectSeconds = waitSeconds(name, value);
      return;
    case Option::kFirstByteWait:
      o.probeLimits.firstByteSeconds = waitSeconds(name, value);
      return;
    case Option::kQuiet:
      o.quiet = true;
      return;
    case Option::kVerbose:
      o.verbose = true;
      return;
    case Option::kHelp:
      // Reading goes on after --help, so an unknown option later on the line still fails the run
      // instead of showing the help.
      o.help = true;
      return;
    case Option::kVersion:
      o.version = true;
      return;
  }
}

// The checks of the line as a whole, and what follows from it: the node
// list and its format.
void finish(Given& given) {
  BuilderOptions& o = given.options;
  // Help is shown whatever else the line combines, so the checks below are skipped. --version gets
  // no such exemption: "--version a b" fails for its two lists.
  if (o.help) return;
  const std::vector<std::string>& lists = given.lists;
  if (o.probeDirectory) {
    if (!given.buildOption.empty()) {
      badCommandLine("--probe tries the telnet addresses of a database and builds none; " +
                     given.buildOption + " cannot be used with it");
    }
    if (!lists.empty()) {
      badCommandLine("--probe reads the database in " + *o.probeDirectory +
                     "; give no NODELIST with it");
    }
    // A probe reads no list, so nodeList and format keep their defaults and the build rules below
    // don't apply.
    return;
  }
  if (!given.probeOption.empty()) {
    badCommandLine(given.probeOption + " is an option of --probe, which it needs");
  }
  // This comes before the --from checks, so "--from DIR a b" is told about the two lists, and
  // "--from DIR a" about --from.
  if (lists.size() > 1) {
    badCommandLine("only one node list may be given, not " + std::to_string(lists.size()));
  }
  // checkDatabaseTarget looks at installRoot first and would pass over an output directory given
  // beside it.
  if (o.outputDirectory && o.installRoot)
    badCommandLine("-o and --install cannot be used together");
  if (o.quiet && o.verbose) badCommandLine("-q and -v cannot be used together");
  if (o.wide && o.classicChosen) badCommandLine("--wide and --classic cannot be used together");
  if (given.keep && !o.fromDirectory) {
    badCommandLine("--keep counts the lists --from writes; it needs --from");
  }
  if (o.fromDirectory) {
    if (!lists.empty()) {
      badCommandLine("--from reads the lists in " + *o.fromDirectory +
                     "; give no NODELIST with it");
    }
    if (o.diffFile) {
      badCommandLine("--from applies the difference files in " + *o.fromDirectory +
                     " itself; --diff cannot be used with it");
    }
    // The format is still unset by the line at this point, so the --csv flag is what has to be
    // asked.
    if (given.csv) badCommandLine("--from reads node lists, not CSV");
    // nodeList keeps its default, which does no harm: runBuild hands over to runFrom before it
    // would read that list.
    return;
  }
  // This has to precede the format test, which looks at the list's name. With no list named, the
  // default NODELIST.BBS stays.
  if (lists.size() == 1) o.nodeList = lists[0];
  // With --diff the name doesn't choose the format: "--diff D old.csv" is read as a node list,
  // while "--csv --diff D" is refused just below.
  if (given.csv || (!o.diffFile && endsWithCsv(o.nodeList))) o.format = InputFormat::kCsv;
  if (o.format == InputFormat::kCsv && o.diffFile) {
    badCommandLine("--diff applies to node lists, not to CSV");
  }
  // Testing the derived format rather than --csv makes "--zone 2 boards.csv" fail too.
  if (o.format == InputFormat::kCsv && (!o.filters.zones.empty() || !o.filters.regions.empty())) {
    badCommandLine("a CSV list has no zones or regions; use --net to choose part of it");
  }
  if (o.format == InputFormat::kCsv && o.filters.callersOnly) {
    badCommandLine("a CSV list has no flags, so --callers-only finds no MO boards in it");
  }
}

}  // namespace

BuilderOptions parseBuilderOptions(const std::vector<std::string>& args) {
  Given given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The + 1 steps over "--" itself; if it comes last, the range is empty and nothing is added.
      // Names after it may start with "-".
      given.lists.insert(given.lists.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // Made anew for each argument, so a value joined to one option can't carry over to the next.
    OptionUse use;
    const Row* row = findBuilderOption(arg, use);
    if (!row) {
      // A lone "-" and an empty argument aren't taken for options; both are collected as list
      // names.
      if (arg.size() > 1 && arg[0] == '-') {
        badCommandLine("unknown option '" + arg + "' (quillbrn --help lists the options)");
      }
      given.lists.push_back(arg);
      continue;
    }
    std::optional<std::string>& value = use.value;
    if (row->takesValue && !value) {
      if (i + 1 >= args.size()) badCommandLine(std::string(use.spelled) + " needs a value");
      // The next argument is taken as it stands, even if it starts with "-": "-o --wide" names a
      // directory "--wide". Advancing i keeps the loop from reading it again.
      value = args[++i];
    }
    // Options without a value get an empty string, which their cases in apply don't look at.
    apply(*row, use.spelled, value.value_or(""), given);
  }
  finish(given);
  return given.options;
}

}  // namespace hrmd::quillbrn
