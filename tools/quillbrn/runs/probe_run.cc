/*
 * Runs one probe from start to finish: opens the database, takes the probe's lock, gathers the
 * distinct telnet addresses, has probeAll() try them and replaces the results file in one step.
 * The old results are read before the network is touched and merged with the new tries when the
 * file is built. A failure before that write throws BuildError and leaves the earlier results file
 * as it was. Where results are kept and where the database is read can be two directories, which
 * openPlaces() settles for the rest of the run.
 */
#include "quillbrn/runs/probe_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string_view>

#include "net/ares_resolver.h"
#include "net/connector.h"
#include "net/poller.h"
#include "nodedb/layout.h"
#include "nodedb/node_record.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/probe_results_file.h"
#include "quillbrn/runs/summary.h"
#include "text/decimal_number.h"
#include "text/host_grammar.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// The largest telnet file a probe reads: the wide layout's capacity.
constexpr size_t kLargestTelnetFile = size_t{9'999'999} * kTelnetEntryLength;

// `err` is an errno value returned by the disk layer, not the global errno, which may have changed
// since.
[[noreturn]] void fail(const std::string& what, int err) {
  throw BuildError(what + ": " + std::strerror(err));
}

// Where a probe reads and writes: DIR, the directory of the database, and
// how to name the results in messages.
struct ProbePlaces {
  // The lock, the old results and the new file all go through this handle, so they stay in one
  // directory.
  std::unique_ptr<Directory> results;   // DIR, opened once
  std::unique_ptr<Directory> database;  // DIR/current's build, or DIR again
  // Shown in messages; the files themselves are read through `database`.
  fs::path databasePath;
};

// Device and inode together identify a directory, however its path is spelled or linked.
bool sameDirectory(const struct stat& a, const struct stat& b) {
  return S_ISDIR(a.st_mode) && S_ISDIR(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// DIR as an install root or a plain database directory; a build of an
// install is refused, since the next --install would take its results away.
ProbePlaces openPlaces(Disk& disk, const fs::path& dir) {
  ProbePlaces places;
  if (const int err = disk.openDirectory(dir, Links::kFollow, places.results); err != 0) {
    fail("cannot read " + dir.string(), err);
  }
  struct stat st {};
  // Only a symbolic link marks an install root; a plain file or directory named current leaves DIR
  // to be treated as a database directory.
  if (places.results->statusOf("current", st) == 0 && S_ISLNK(st.st_mode)) {
    places.databasePath = dir / "current";
    // Read only: the build current leads to as it is now.
    if (const int err = disk.openDirectory(places.databasePath, Links::kFollow, places.database);
        err != 0) {
      fail("cannot read " + places.databasePath.string(), err);
    }
    return places;
  }
  struct stat self {
  }, current{};
  const fs::path parent = dir / "..";
  // DIR is the live build if the current beside it, once followed, is the very directory already
  // opened. A failed status call just means there is no such install, and the probe goes on.
  if (places.results->status(self) == 0 &&
      disk.status(parent / "current", Links::kFollow, current) == 0 &&
      sameDirectory(self, current)) {
    // For /a/b the parent /a/b/.. normalizes to /a/, whose file name is empty; taking the parent
    // path drops the trailing slash, and the message names /a.
    fs::path root = parent.lexically_normal();
    if (root.filename().empty() && root.has_parent_path()) root = root.parent_path();
    throw BuildError(dir.string() + " is a build of the install " + root.string() + "; probe " +
                     root.string() + ", so that the results outlive its next --install");
  }
  places.databasePath = dir;
  if (const int err = disk.openDirectory(dir, Links::kFollow, places.database); err != 0) {
    fail("cannot read " + dir.string(), err);
  }
  return places;
}

// The probe's lock in DIR, held until the run ends.
std::unique_ptr<LockFile> lockProbe(Directory& dir) {
  // The returned object holds the lock, so the caller must keep it until the results are written.
  std::unique_ptr<LockFile> lock;
  const fs::path path = dir.shownPath() / kProbeLockName;
  const int opened = dir.openLockFile(kProbeLockName, true, lock);
  if (opened == ELOOP) {
    throw BuildError(path.string() + " is a symbolic link; remove it so quillbrn can probe");
  }
  if (opened != 0) fail("cannot create " + path.string(), opened);
  if (const int err = lock->lockExclusively(); err != 0) {
    // The lock is held elsewhere: the second probe gives up at once rather than waiting and then
    // trying every address again.
    if (err == EWOULDBLOCK) {
      throw BuildError("another quillbrn is probing " + dir.shownPath().string() +
                       "; nothing written");
    }
    fail("cannot lock " + path.string(), err);
  }
  return lock;
}

// The distinct telnet addresses of the database, in the telnet file's
// order; an entry no builder writes (damaged) is passed over.
std::vector<ProbeTarget> readTargets(Directory& database, const fs::path& shown,
                                     const Layout& layout, size_t& damaged) {
  const std::string name(layout.telnetFileName);
  FileRead read = database.readFile(name, ReadLimit::whole(kLargestTelnetFile));
  // A database without a telnet file has no addresses to try, which is no failure; runProbe() has
  // already made sure that the data file exists.
  if (read.err == ENOENT) return {};
  if (read.err != 0) fail("cannot read " + (shown / name).string(), read.err);
  if (read.refused != FileRead::Refused::kNo) {
    throw BuildError("cannot read " + (shown / name).string() + ": not a plain file of at most " +
                     std::to_string(kLargestTelnetFile) + " bytes");
  }
  std::vector<ProbeTarget> targets;
  std::set<std::string> seen;
  const std::string_view bytes = read.bytes;
  // Entries have a fixed length, so the file is walked by offset; a tail shorter than one entry is
  // not read.
  for (size_t at = 0; at + kTelnetEntryLength <= bytes.size(); at += kTelnetEntryLength) {
    const std::string_view entry = bytes.substr(at, kTelnetEntryLength);
    // A blank entry is skipped without being counted as damaged.
    if (entry.find_first_not_of(' ') == std::string_view::npos) continue;
    std::string_view host = entry.substr(0, kTelnetHostWidth);
    // A host field of blanks alone gives npos, and npos + 1 is 0, so the host becomes empty.
    host = host.substr(0, host.find_last_not_of(' ') + 1);
    std::string_view port = entry.substr(kTelnetHostWidth);
    // The port is padded on the left. If the field is all blanks, min() limits npos to its length,
    // since removing more than the view holds is undefined.
    port.remove_prefix(std::min(port.find_first_not_of(' '), port.size()));
    // A port that cannot be read becomes 0, so one test below catches it together with a real 0.
    const int number = readDecimal(port, 65535).value_or(0);
    if (!isTelnetHost(host) || number < 1) {
      ++damaged;
      continue;
    }
    // The whole entry is compared, so one host on ports 23 and 2323 makes two targets, while a
    // repeated pair is tried once.
    if (seen.insert(std::string(entry)).second) targets.push_back({std::string(host), number});
  }
  return targets;
}

// The results a probe found, for their history; a file that cannot be
// used starts the history afresh, with a warning.
std::map<std::string, ProbeEntry> readBefore(Directory& dir, const BuilderOptions& o,
                                             std::ostream& err) {
  const fs::path path = dir.shownPath() / kProbeResultsName;
  ResultsRead found = readProbeResultsIn(dir);
  if (found.trouble.empty()) return std::move(found.entries);
  if (!o.quiet) {
    err << "quillbrn: warning: cannot use the results in " << path.string() << " (" << found.trouble
        << "); each address's history starts afresh\n";
  }
  return {};
}

// The words -v prints for each address. The return after the switch is reached only by a value
// outside the enumeration.
std::string_view resultWords(ProbeResult result) {
  switch (result) {
    case ProbeResult::kAnswered:
      return "answered";
    case ProbeResult::kSilent:
      return "silent";
    case ProbeResult::kRefused:
      return "refused";
    case ProbeResult::kNoAnswer:
      return "no answer";
    case ProbeResult::kNameNotFound:
      return "name not found";
    case ProbeResult::kNotTried:
      return "not tried";
  }
  return "";
}

// The network of a run: the real one.
struct RealNetwork {
  net::AresResolver resolver;
  net::SystemConnector connector;
  net::SystemPoller poller;
  // Built from the three members above, so it must stay declared after them.
  ProbeNetwork network{resolver, connector, poller};
};

}  // namespace

std::string probeSummaryLine(const std::vector<ProbeTry>& tries, long seconds) {
  struct Count {
    ProbeResult result;
    const char* one;
    const char* many;
  };
  // The order here is the order in the line, and a result missing from this table would be missing
  // from the summary.
  constexpr std::array<Count, 6> kCounts = {{
      {ProbeResult::kAnswered, "answered", "answered"},
      {ProbeResult::kSilent, "silent", "silent"},
      {ProbeResult::kRefused, "refused", "refused"},
      {ProbeResult::kNoAnswer, "no answer", "no answer"},
      {ProbeResult::kNameNotFound, "name not found", "names not found"},
      {ProbeResult::kNotTried, "not tried", "not tried"},
  }};
  std::string line = counted(tries.size(), "telnet address", "telnet addresses") + " tried in " +
                     std::to_string(seconds) + " s";
  // The first count printed follows a colon and later ones a comma: 3 tries in 4 s, two answered
  // and one unknown name, end in ": 2 answered, 1 name not found".
  const char* joint = ": ";
  for (const Count& c : kCounts) {
    const size_t n = static_cast<size_t>(std::count_if(
        tries.begin(), tries.end(), [&](const ProbeTry& t) { return t.result == c.result; }));
    if (n == 0) continue;
    line += joint + counted(n, c.one, c.many);
    joint = ", ";
  }
  return line;
}

// The caller must have set o.probeDirectory, which is dereferenced at once.
void runProbe(const BuilderOptions& o, Disk& disk, std::ostream& out, std::ostream& err,
              std::time_t now, ProbeNetwork* network) {
  const fs::path dir = *o.probeDirectory;
  ProbePlaces places = openPlaces(disk, dir);
  const std::unique_ptr<LockFile> lock = lockProbe(*places.results);
  // Done under the lock, so no other probe is in the middle of writing its own temporary file
  // here.
  removeStaleTemporaries(*places.results, now);

  const Layout& layout = layoutHeld([&](std::string_view file) {
    struct stat st {};
    return places.database->statusOf(std::string(file), st) == 0;
  });
  struct stat st {};
  // layoutHeld() hands back a layout in any case, so the data file is looked for separately.
  // Without this check a wrong DIR would give no targets and its results file would be replaced by
  // an empty one.
  if (places.database->statusOf(std::string(layout.dataFileName), st) != 0) {
    throw BuildError("no database in " + places.databasePath.string() + " (" +
                     std::string(layout.dataFileName) + " not found); nothing tried");
  }
  size_t damaged = 0;
  const std::vector<ProbeTarget> targets =
      readTargets(*places.database, places.databasePath, layout, damaged);
  if (damaged > 0) {
    err << "quillbrn: warning: "
        << counted(damaged, "entry", "entries") + " of " +
               (places.databasePath / std::string(layout.telnetFileName)).string() +
               " damaged, not tried\n";
  }
  const std::map<std::string, ProbeEntry> before = readBefore(*places.results, o, err);

  // Declared out here because `network` points into it until probeAll() has returned.
  std::unique_ptr<RealNetwork> real;
  if (network == nullptr) {
    real = std::make_unique<RealNetwork>();
    if (!real->resolver.ready()) {
      throw BuildError("cannot resolve names: " + real->resolver.trouble() + "; nothing tried");
    }
    network = &real->network;
  }
  net::AddressRules rules;
  for (const net::AddressRange& range : o.probeAllowed) rules.allow(range);
  // The length of the run is measured on the poller's clock, the one the tries are timed by; `now`
  // only dates the results. 20.6 seconds are reported as 21.
  const double started = network->poller.now();
  const std::vector<ProbeTry> tries = probeAll(targets, *network, rules, o.probeLimits);
  const long seconds = std::lround(std::max(0.0, network->poller.now() - started));

  // Written before anything is printed and also with -q. With no targets the file is still
  // replaced, by one without entries.
  writeFileAtomically(*places.results, kProbeResultsName,
                      probeResultsBytes(before, targets, tries, now, seconds), Readers::kAll);
  if (o.quiet) return;
  if (o.verbose) {
    // tries[i] belongs to targets[i], because probeAll() keeps the order of the targets.
    for (size_t i = 0; i < targets.size(); ++i) {
      out << "quillbrn: " << telnetAddressText(targets[i].host, targets[i].port) << ": "
          << resultWords(tries[i].result)
          << (tries[i].detail.empty() ? "" : " (" + tries[i].detail + ")") << "\n";
    }
  }
  if (targets.empty()) {
    out << "quillbrn: no telnet addresses to try in " << places.databasePath.string() << "\n";
    return;
  }
  out << "quillbrn: " << probeSummaryLine(tries, seconds) << "\n";
}

}  // namespace hrmd::quillbrn
