#include "nodedb/layout_choice.h"

#include <string>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

enum class Found { kNo, kYes };

// Whether the file is there: opened and closed again, never read. Any
// failure but "not found" says it is there.
Found lookFor(DatabaseFiles& files, std::string_view name) {
  try {
    files.close(openDatabaseFile(files, std::string(name).c_str()));
    return Found::kYes;
  } catch (const OperationFailed& failure) {
    return failure.errorNumber() == kFileNotFound ? Found::kNo : Found::kYes;
  }
}

}  // namespace

const Layout& layoutInCurrentDirectory(DatabaseFiles& files, DoorLog& log) {
  const Layout& layout =
      layoutHeld([&](std::string_view name) { return lookFor(files, name) == Found::kYes; });
  if (layout.wide() && lookFor(files, kClassicLayout.dataFileName) == Found::kYes) {
    log.note(std::string("database: both ") + std::string(kWideLayout.dataFileName) + " and " +
             std::string(kClassicLayout.dataFileName) + " are here; reading the wide " +
             std::string(kWideLayout.dataFileName) +
             " (quillbrn writes one layout to a directory; remove the other)");
  }
  return layout;
}

}  // namespace hrmd
