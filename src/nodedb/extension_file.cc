#include "nodedb/extension_file.h"

#include <string_view>

namespace hrmd {

namespace {

std::string_view fieldOf(std::string_view entry, ExtensionField field) {
  return entry.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
}

// The entry as quillbrn writes it, or false: the file comes from outside
// the door and its text goes to the caller's terminal, so only a status it
// knows and a rate of digits, right-aligned, pass.
bool readEntry(std::string_view entry, BoardExtension& out) {
  const std::string_view status = fieldOf(entry, kExtensionStatus);
  if (status == kStatusDown || status == kStatusHold) {
    out.status = std::string(status);
  } else if (status.find_first_not_of(' ') != std::string_view::npos) {
    return false;
  }
  const std::string_view baud = fieldOf(entry, kExtensionBaud);
  const size_t first = baud.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  for (const char c : baud.substr(first)) {
    if (c < '0' || c > '9') return false;
  }
  out.baud = std::string(baud.substr(first));
  return true;
}

}  // namespace

ExtensionFile::ExtensionFile(DatabaseFiles& files)
    : entries_(files, kExtensionEntryLength,
               {"extension", "; record screens show no board status or whole baud rate this call",
                "; record screens show no board status or whole baud rate from here on"}) {}

void ExtensionFile::open(const Layout& layout, int recordCount, DoorLog& log) {
  // A layout without the file (the classic one) leaves it closed.
  entries_.open(layout.extensionFileName, layout.dataFileName, recordCount, log);
}

BoardExtension ExtensionFile::entryOf(int n) {
  char bytes[kExtensionEntryLength];
  if (!entries_.read(n, bytes)) return {};
  BoardExtension entry;
  if (readEntry(std::string_view(bytes, sizeof bytes), entry)) return entry;
  entries_.noteDamaged(n, "its board's screen shows what its record holds");
  return {};
}

}  // namespace hrmd
