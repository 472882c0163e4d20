// The builder over arbitrary node lists and CSV files: reading, fitting and
// indexing must end in records and files of the right shape, never a crash.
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
  FitResult fit;
  for (const NodeEntry& e : contents.entries) fitEntry(e, filters, fit);
  for (const std::string& record : fit.records) {
    if (record.size() != static_cast<size_t>(kRecordLength)) std::abort();
  }
  if (fit.records.size() > static_cast<size_t>(kRecordCapacity)) return 0;
  for (const DatabaseFile& file : buildDatabaseFiles(fit.records)) {
    if (file.name.size() > 4 && file.name.substr(file.name.size() - 4) == ".NDX" &&
        file.contents.size() != 4 * fit.records.size()) {
      std::abort();
    }
  }
  return 0;
}
