// How much a search gains from the index files: a search by each key
// through its group and position files, against the same search done by
// reading the whole data file (keep the matches, put them in the key's
// order), and against reading the data file in one read, the least any
// search over all of it could cost. Also list-all both ways. The database
// is 9,999 generated records, as big as one can be.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nodedb/index_lookup.h"
#include "nodedb/node_database.h"
#include "quillbrn/database/database_writer.h"
#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/posix_disk.h"
#include "quillbrn/list/record_fitter.h"
#include "support/key_search.h"
#include "support/scratch_directory.h"

namespace hrmd {
namespace {

using testing::doorSearch;

std::vector<quillbrn::NodeEntry> generatedEntries() {
  std::mt19937 random(9999);
  const std::vector<std::string> starts = {"Al", "Ba", "Ca", "Da", "Ed", "Fa", "Ga", "Ha",
                                           "Ir", "Ja", "Ke", "La", "Ma", "Na", "Ol", "Pa",
                                           "Qu", "Ra", "Sa", "Ta", "Ur", "Va", "Wa", "Yo"};
  const std::vector<std::string> ends = {"llas", "lton",  "le City", "mpton", "ville",
                                         "rton", "sford", "wick",    "burg",  "dale"};
  const std::vector<std::string> names = {
      "Smith", "Jones", "Ames", "Birch", "Crane", "Dunn", "Eck",   "Fenn", "Gold", "Hale",
      "Ives",  "Judd",  "Kerr", "Lamb",  "Moss",  "Nash", "Oates", "Pike", "Rudd", "Snow"};
  const long bauds[] = {300, 1200, 2400, 9600, 14400, 28800};
  auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
  std::vector<quillbrn::NodeEntry> entries;
  for (int i = 0; i < kClassicLayout.recordCapacity; ++i) {
    quillbrn::NodeEntry e;
    e.lineNumber = i + 1;
    e.net = 100 + i / 50;
    e.node = i % 50 + 1;
    e.phone = std::to_string(900 + random() % 99) + "-555-0" + std::to_string(100 + random() % 900);
    e.baud = pick(bauds);
    e.city = pick(starts) + pick(ends);
    e.bbsName = pick(starts) + pick(ends) + " BBS";
    e.sysopLastName = pick(names);
    e.sysopName = "Pat " + e.sysopLastName;
    entries.push_back(e);
  }
  return entries;
}

// The database, built once into a temporary directory that stays current.
struct Database {
  Database() {
    quillbrn::FitResult fit;
    for (const quillbrn::NodeEntry& e : generatedEntries()) {
      quillbrn::fitEntry(e, {}, fit, quillbrn::FitNotes::kMade, kClassicLayout);
    }
    quillbrn::PosixDisk disk;
    quillbrn::writeDatabase(disk, dir.path(),
                            quillbrn::buildDatabaseFiles(fit.records, kClassicLayout));
    db.openNodeDatabase(kClassicLayout);
  }
  testing::ScratchDirectory dir;
  SystemDatabaseFiles files;
  NodeDatabase db{files};
  IndexBuffer buffer;
  WholeIndex whole;
};

Database& database() {
  static Database* d = new Database();
  return *d;
}

struct SearchCase {
  SortKey key;
  const char* typed;
};
const SearchCase kSearches[] = {{SortKey::kNet, "12"},      {SortKey::kNode, "00"},
                                {SortKey::kPhone, "950-5"}, {SortKey::kBaud, " 96"},
                                {SortKey::kCity, "d"},      {SortKey::kBbs, "SA"},
                                {SortKey::kSysop, "smi"}};

void BM_IndexedSearch(benchmark::State& state) {
  Database& d = database();
  const SearchCase& c = kSearches[state.range(0)];
  size_t found = 0;
  for (auto _ : state) {
    std::vector<int> selected = doorSearch(d.db, c.key, c.typed, d.buffer);
    found = selected.size();
    benchmark::DoNotOptimize(selected.data());
  }
  state.SetLabel(std::string(sortKeyInfo(c.key).keyString) + " '" + c.typed + "'");
  state.counters["matches"] = static_cast<double>(found);
}

// The same selection without the index files: read every record, keep the
// matches, and sort them into the key's order.
void BM_FullReadSearch(benchmark::State& state) {
  Database& d = database();
  const SearchCase& c = kSearches[state.range(0)];
  const bool folded = sortKeyInfo(c.key).fieldFolded;
  const int field = sortKeyInfo(c.key).fieldSearched;
  std::string text = kClassicLayout.searchTextFor(c.key, c.typed);
  size_t found = 0;
  for (auto _ : state) {
    std::vector<std::pair<std::string, int>> matches;
    for (int n = 1; n <= d.db.recordCount(); ++n) {
      std::string value = d.db.readNodeRecord(n).field[field];
      if (folded) value = foldUpper(value);
      if (value.compare(0, text.size(), text) == 0) matches.emplace_back(std::move(value), n);
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetLabel(std::string(sortKeyInfo(c.key).keyString) + " '" + c.typed + "'");
  state.counters["matches"] = static_cast<double>(found);
}

// The reference for a search: HRMD.DAT in one read.
void BM_OneReadOfTheDataFile(benchmark::State& state) {
  Database& d = database();
  const Layout& layout = d.db.layout();
  std::vector<char> bytes(static_cast<size_t>(d.db.recordCount()) *
                          static_cast<size_t>(layout.recordLength));
  for (auto _ : state) {
    std::FILE* file = std::fopen(std::string(layout.dataFileName).c_str(), "rb");
    const size_t got = file == nullptr ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    if (file != nullptr) std::fclose(file);
    if (got != bytes.size()) {
      state.SkipWithError("cannot read HRMD.DAT");
      break;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_ListAllIndexed(benchmark::State& state) {
  Database& d = database();
  for (auto _ : state) {
    loadWholeIndex(d.files, d.db.layout(), SortKey::kCity, d.db.recordCount(), d.whole);
    benchmark::DoNotOptimize(d.whole.recordNumbers.data());
  }
}

void BM_ListAllFullRead(benchmark::State& state) {
  Database& d = database();
  for (auto _ : state) {
    std::vector<std::pair<std::string, int>> all;
    for (int n = 1; n <= d.db.recordCount(); ++n) {
      all.emplace_back(foldUpper(d.db.readNodeRecord(n).field[5]), n);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(all.data());
  }
}

BENCHMARK(BM_IndexedSearch)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullReadSearch)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneReadOfTheDataFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAllIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListAllFullRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hrmd
