/*
 * Turns the bytes of the probe's results file into a map and builds the bytes that replace it.
 * Reading checks the header, then the exact size, then each entry, and a single bad entry rejects
 * the whole file; readProbeResultsIn() turns such an error into text, so callers get a reason
 * instead of an exception. Writing starts from the targets and takes over from the old map only
 * what must survive.
 */
#include "quillbrn/runs/probe_results_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

std::map<std::string, ProbeEntry> readProbeResults(const std::string& bytes) {
  ProbeHeader header;
  switch (readProbeHeader(std::string_view(bytes).substr(0, kProbeEntryLength), header)) {
    case HeaderCheck::kOtherVersion:
      throw BuildError("it is of another version of quillbrn");
    case HeaderCheck::kDamaged:
      throw BuildError("its first line is no results file's");
    case HeaderCheck::kSound:
      break;
  }
  // The header fills one entry's length, so 3 entries need 4 lengths. Settling this first keeps
  // every substr in the loop within the file.
  if (bytes.size() != (header.count + 1) * kProbeEntryLength) {
    throw BuildError("it has " + std::to_string(bytes.size()) + " bytes where its " +
                     std::to_string(header.count) + " entries need " +
                     std::to_string((header.count + 1) * kProbeEntryLength));
  }
  std::map<std::string, ProbeEntry> entries;
  for (size_t i = 0; i < header.count; ++i) {
    const std::string_view bytesOf =
        std::string_view(bytes).substr((i + 1) * kProbeEntryLength, kProbeEntryLength);
    std::optional<ProbeEntry> entry = readProbeEntry(bytesOf);
    if (!entry) throw BuildError("its entry " + std::to_string(i + 1) + " is damaged");
    entries.emplace(std::string(bytesOf.substr(0, kProbeKeyLength)), std::move(*entry));
  }
  return entries;
}

ResultsRead readProbeResultsIn(Directory& dir) {
  const FileRead read = dir.readFile(
      kProbeResultsName, ReadLimit::whole((kProbeEntryCapacity + 1) * kProbeEntryLength));
  ResultsRead got;
  if (read.err == ENOENT) return got;
  if (read.err != 0) {
    got.trouble = std::strerror(read.err);
  } else if (read.refused != FileRead::Refused::kNo) {
    got.trouble = "not a plain file of results";
  } else {
    try {
      got.entries = readProbeResults(read.bytes);
    } catch (const BuildError& e) {
      got.trouble = e.what();
    }
  }
  return got;
}

std::string probeResultsBytes(const std::map<std::string, ProbeEntry>& before,
                              const std::vector<ProbeTarget>& targets,
                              const std::vector<ProbeTry>& tries, std::time_t started,
                              long seconds) {
  std::map<std::string, ProbeEntry> after;
  for (size_t i = 0; i < targets.size(); ++i) {
    const ProbeTarget& target = targets[i];
    const std::string key = probeKey(target.host, target.port);
    const auto old = before.find(key);
    ProbeEntry entry = old != before.end() ? old->second : ProbeEntry{};
    // A run started at 1000 whose try ended after 12.7 seconds gives 1012.
    const std::time_t when = started + static_cast<std::time_t>(std::floor(tries[i].seconds));
    if (old == before.end()) entry.firstTried = when;
    entry.host = target.host;
    entry.port = target.port;
    entry.last = tries[i].result;
    // If the clock was set back since the last run, the later time stays.
    entry.lastTried = std::max(when, entry.lastTried);
    if (entry.last == ProbeResult::kAnswered) entry.lastAnswered = entry.lastTried;
    after[key] = std::move(entry);
  }
  // The count is that of the map, not of the targets, since targets with the same key share one
  // entry. The map's order also leaves the entries sorted by key.
  std::string bytes = probeHeaderBytes({after.size(), started, seconds});
  bytes.reserve((after.size() + 1) * kProbeEntryLength);
  for (const auto& [key, entry] : after) bytes += probeEntryBytes(entry);
  return bytes;
}

}  // namespace hrmd::quillbrn
