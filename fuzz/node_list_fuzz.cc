// The builder over arbitrary node lists and CSV files: reading, fitting and
// indexing must end in records and files of the right shape, never a crash.
// The input's first byte picks the format (bit 0: CSV), the country code
// dropped (bit 1) and the layout (bit 2: wide), so one target and one
// corpus cover both layouts' fitting.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "quillbrn/database/index_builder.h"
#include "quillbrn/list/node_list_reader.h"
#include "quillbrn/list/record_fitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hrmd;
  using namespace hrmd::quillbrn;
  if (size < 1) return 0;
  const InputFormat format = data[0] & 1 ? InputFormat::kCsv : InputFormat::kNodeList;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  NodeListContents contents = readNodeList(text, format);
  EntryFilters filters;
  if (data[0] & 2) filters.countryCodes.push_back("1");
  const Layout& layout = (data[0] & 4) != 0 ? kWideLayout : kClassicLayout;
  FitResult fit;
  for (const NodeEntry& e : contents.entries) fitEntry(e, filters, fit, FitNotes::kMade, layout);
  for (const std::string& record : fit.records) {
    if (record.size() != static_cast<size_t>(layout.recordLength)) std::abort();
  }
  if (fit.records.size() > static_cast<size_t>(layout.recordCapacity)) return 0;
  const std::string_view suffix = layout.positionSuffix;
  const size_t entryLength = static_cast<size_t>(layout.positionEntryLength);
  for (const DatabaseFile& file : buildDatabaseFiles(fit.records, layout)) {
    if (std::string_view(file.name).ends_with(suffix) &&
        file.contents.size() != entryLength * fit.records.size()) {
      std::abort();
    }
  }
  return 0;
}
