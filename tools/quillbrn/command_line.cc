#include "quillbrn/command_line.h"

#include <algorithm>
#include <functional>
#include <map>

namespace hrmd::quillbrn {

const char kHelpText[] =
    "Usage: quillbrn [options] [NODELIST]\n"
    "       quillbrn --from DIR [options]\n"
    "Builds the Harrowmeldine node database (HRMD.DAT and its 14 index files)\n"
    "from a FidoNet-style node list (default NODELIST.BBS) or a CSV list. A node\n"
    "list or difference file may be a ZIP, 7-Zip, RAR or LHA archive holding one.\n"
    "\n"
    "  -o, --output DIR   write the database into DIR (default: current directory)\n"
    "  --install ROOT     build into ROOT/db-<time> and switch the link ROOT/current\n"
    "                     to it; the previous build is kept, older ones removed\n"
    "                     once no running door reads them\n"
    "  --zone Z           keep only zone Z (repeatable)\n"
    "  --region R         keep only region R (repeatable)\n"
    "  --net N            keep only net N (repeatable)\n"
    "  --country CC       drop the country code CC- from telephone numbers\n"
    "  --csv              read net,node,phone,baud,city,bbs,sysop[,last name]\n"
    "                     (the default for a file ending in .csv)\n"
    "  --diff NODEDIFF    apply the difference file NODEDIFF to NODELIST, write\n"
    "                     the new list beside it and build from that\n"
    "  --from DIR         start from the newest node list in DIR, apply every\n"
    "                     difference file there that continues it, write each new\n"
    "                     list into DIR as NODELIST.nnn and build from the newest;\n"
    "                     with nothing new, leave the database as it is\n"
    "  --strict           stop at a bad line or a checksum mismatch\n"
    "  -q, --quiet        print nothing but errors (and --from's warnings)\n"
    "  -v, --verbose      list each skipped entry and cut field with its line\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 built (or up to date), 1 the build failed, 2 bad command line.\n";

const char kVersionText[] = "quillbrn " HRMD_VERSION "\n";

namespace {

bool endsWithCsv(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".csv";
}

// A zone, region or net number as a node list can hold it.
bool readListNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoi(text);
  return value <= 32767;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine parse() {
    const std::map<std::string, std::function<bool(const std::string&)>> withValue = {
        {"--output", [&](const std::string& v) { return set(out_.options.outputDirectory, v); }},
        {"-o", [&](const std::string& v) { return set(out_.options.outputDirectory, v); }},
        {"--install", [&](const std::string& v) { return set(out_.options.installRoot, v); }},
        {"--diff", [&](const std::string& v) { return set(out_.options.diffFile, v); }},
        {"--from", [&](const std::string& v) { return set(out_.options.fromDirectory, v); }},
        {"--zone", [&](const std::string& v) { return number(out_.options.filters.zones, v); }},
        {"--region", [&](const std::string& v) { return number(out_.options.filters.regions, v); }},
        {"--net", [&](const std::string& v) { return number(out_.options.filters.nets, v); }},
        {"--country", [&](const std::string& v) { return country(v); }},
    };
    const std::map<std::string, bool*> flags = {
        {"--csv", &csv_},
        {"--strict", &out_.options.strict},
        {"-q", &out_.options.quiet},
        {"--quiet", &out_.options.quiet},
        {"-v", &out_.options.verbose},
        {"--verbose", &out_.options.verbose},
        {"-h", &out_.options.help},
        {"--help", &out_.options.help},
        {"--version", &out_.options.version},
    };
    std::vector<std::string> lists;
    for (size_t i = 0; i < args_.size() && out_.error.empty(); ++i) {
      std::string arg = args_[i];
      std::string value;
      bool inlineValue = false;
      if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
        value = arg.substr(arg.find('=') + 1);
        arg = arg.substr(0, arg.find('='));
        inlineValue = true;
      }
      option_ = arg;
      if (auto f = flags.find(arg); f != flags.end() && !inlineValue) {
        *f->second = true;
      } else if (auto w = withValue.find(arg); w != withValue.end()) {
        if (!inlineValue) {
          if (i + 1 >= args_.size()) {
            out_.error = arg + " needs a value";
            break;
          }
          value = args_[++i];
        }
        w->second(value);
      } else if (arg == "--") {
        lists.insert(lists.end(), args_.begin() + static_cast<long>(i) + 1, args_.end());
        break;
      } else if (arg.size() > 1 && arg[0] == '-') {
        out_.error = "unknown option '" + args_[i] + "' (quillbrn --help lists the options)";
      } else {
        lists.push_back(arg);
      }
    }
    if (out_.error.empty()) finish(lists);
    return out_;
  }

 private:
  bool set(std::optional<std::string>& target, const std::string& value) {
    if (value.empty()) {
      out_.error = option_ + " needs a value";
      return false;
    }
    if (target) {
      out_.error = option_ + " is given twice";
      return false;
    }
    target = value;
    return true;
  }

  bool number(std::set<int>& target, const std::string& value) {
    int n = 0;
    if (!readListNumber(value, n)) {
      out_.error = option_ + " needs a number from 0 to 32767, not '" + value + "'";
      return false;
    }
    target.insert(n);
    return true;
  }

  bool country(const std::string& value) {
    if (value.empty() || value.size() > 4 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      out_.error = "--country needs a telephone country code such as 1 or 49, not '" + value + "'";
      return false;
    }
    out_.options.filters.countryCodes.push_back(value);
    return true;
  }

  void finish(const std::vector<std::string>& lists) {
    Options& o = out_.options;
    if (o.help) return;
    if (lists.size() > 1) {
      out_.error = "only one node list may be given, not " + std::to_string(lists.size());
    } else if (o.outputDirectory && o.installRoot) {
      out_.error = "-o and --install cannot be used together";
    } else if (o.quiet && o.verbose) {
      out_.error = "-q and -v cannot be used together";
    }
    if (!out_.error.empty()) return;
    if (o.fromDirectory) {
      if (!lists.empty()) {
        out_.error = "--from reads the lists in " + *o.fromDirectory + "; give no NODELIST with it";
      } else if (o.diffFile) {
        out_.error = "--from applies the difference files in " + *o.fromDirectory +
                     " itself; --diff cannot be used with it";
      } else if (csv_) {
        out_.error = "--from reads node lists, not CSV";
      }
      return;
    }
    if (lists.size() == 1) o.nodeList = lists[0];
    if (csv_ || (!o.diffFile && endsWithCsv(o.nodeList))) o.format = InputFormat::kCsv;
    if (o.format == InputFormat::kCsv && o.diffFile) {
      out_.error = "--diff applies to node lists, not to CSV";
    } else if (o.format == InputFormat::kCsv &&
               (!o.filters.zones.empty() || !o.filters.regions.empty())) {
      out_.error = "a CSV list has no zones or regions; use --net to choose part of it";
    }
  }

  const std::vector<std::string>& args_;
  CommandLine out_;
  std::string option_;
  bool csv_ = false;
};

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

}  // namespace hrmd::quillbrn
