#include "nodedb/layout_choice.h"

#include <cstdio>
#include <string>

#include "host/error_numbers.h"
#include "host/operation_failed.h"
#include "nodedb/file_opening.h"

namespace hrmd {

namespace {

enum class Found { kNo, kYes };

// Whether the file is there: opened and closed again, never read. Any
// failure but "not found" says it is there.
Found lookFor(std::string_view name) {
  try {
    std::fclose(openDatabaseFile(std::string(name).c_str()));
    return Found::kYes;
  } catch (const OperationFailed& failure) {
    return failure.errorNumber() == kFileNotFound ? Found::kNo : Found::kYes;
  }
}

}  // namespace

const Layout& layoutInCurrentDirectory(DoorLog& log) {
  if (lookFor(kWideLayout.dataFileName) == Found::kNo) return kClassicLayout;
  if (lookFor(kClassicLayout.dataFileName) == Found::kYes) {
    log.note(std::string("database: both ") + std::string(kWideLayout.dataFileName) + " and " +
             std::string(kClassicLayout.dataFileName) + " are here; reading the wide " +
             std::string(kWideLayout.dataFileName) +
             " (quillbrn writes one layout to a directory; remove the other)");
  }
  return kWideLayout;
}

}  // namespace hrmd
