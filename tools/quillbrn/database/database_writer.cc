#include "quillbrn/database/database_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "nodedb/node_record.h"
#include "nodedb/sort_key.h"
#include "quillbrn/database/group_file_check.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/report/build_error.h"

namespace hrmd::quillbrn {

namespace fs = std::filesystem;

namespace {

// The data file of either layout, which goes in last.
bool isDataFile(const std::string& name) {
  return name == kClassicLayout.dataFileName || name == kWideLayout.dataFileName;
}

}  // namespace

void writeDatabase(Disk& disk, const fs::path& directory, const std::vector<DatabaseFile>& files) {
  std::unique_ptr<Directory> opened;
  if (const int err = disk.openDirectory(directory, Links::kFollow, opened); err != 0)
    throw BuildError("cannot write into " + directory.string() + ": " + std::strerror(err));
  writeDatabase(*opened, files);
}

void writeDatabase(Directory& directory, const std::vector<DatabaseFile>& files) {
  // Every file is written before any is waited for, so the disk writes
  // them all at once; every one is on the disk before any is renamed. A
  // failure removes the temporary files of those not yet renamed.
  std::vector<PendingFile> pending;
  pending.reserve(files.size());
  for (const DatabaseFile& f : files) {
    if (f.pieces) {
      pending.emplace_back(directory, f.name, f.pieces, Readers::kAll);
    } else {
      pending.emplace_back(directory, f.name, f.contents, Readers::kAll);
    }
  }
  for (PendingFile& file : pending) file.waitUntilOnDisk();
  // The data file goes last: the door's presence check looks for the
  // group files, and its open of HRMD.DAT then finds the new one. A
  // rename replaces whatever has the final name, a link included, and
  // never writes through it.
  for (size_t i = files.size(); i-- > 0;) {
    if (!isDataFile(files[i].name)) pending[i].putInPlace();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (isDataFile(files[i].name)) pending[i].putInPlace();
  }
  makeEntriesLasting(directory);
}

bool isWholeDatabase(Disk& disk, const fs::path& directory, bool withTelnetFile,
                     const Layout& layout) {
  auto sizeOf = [&](const std::string& name) -> std::optional<off_t> {
    struct stat st {};
    if (disk.status(directory / name, Links::kFollow, st) != 0 || !S_ISREG(st.st_mode))
      return std::nullopt;
    return st.st_size;
  };
  const std::optional<off_t> data = sizeOf(std::string(layout.dataFileName));
  if (!data || *data == 0 || *data % layout.recordLength != 0) return false;
  const off_t records = *data / layout.recordLength;
  for (int k = 1; k <= kKeyCount; ++k) {
    const SortKey key = sortKeyFromNumber(k);
    if (sizeOf(layout.positionFileName(key)) != records * layout.positionEntryLength) return false;
    if (!isSoundGroupFile(disk, directory / layout.groupFileName(key), key,
                          static_cast<int>(records), layout)) {
      return false;
    }
  }
  // A wide build made before the extension file has none: it is built
  // again once, now with the boards' status.
  if (!layout.extensionFileName.empty() &&
      sizeOf(std::string(layout.extensionFileName)) != records * kExtensionEntryLength) {
    return false;
  }
  return !withTelnetFile ||
         sizeOf(std::string(layout.telnetFileName)) == records * kTelnetEntryLength;
}

}  // namespace hrmd::quillbrn
