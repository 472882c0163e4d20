#include "quillbrn/runs/diff_run.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

#include "quillbrn/disk/disk_paths.h"
#include "quillbrn/disk/safe_writer.h"
#include "quillbrn/intake/archive_reader.h"
#include "quillbrn/intake/list_chain.h"
#include "quillbrn/intake/list_lines.h"
#include "quillbrn/intake/node_diff.h"
#include "quillbrn/intake/node_list_checksum.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/runs/list_build.h"

namespace hrmd::quillbrn {

namespace {

// The new list's path, beside the old one and named by its day number.
std::filesystem::path newListPath(const RunContext& run, const std::string& newList,
                                  const ListFile& diffFile, const std::string& oldName,
                                  const std::string& untouched) {
  std::string_view firstLine;
  ListLines(newList).next(firstLine);
  std::string name = newListName(firstLine, diffFile.innerName());
  if (name.empty()) {
    throw BuildError("the new list's first line has no day number to name it NODELIST.nnn" +
                     untouched);
  }
  std::filesystem::path oldPath(run.options.nodeList);
  std::filesystem::path newPath = oldPath.parent_path() / name;
  if (sameFile(run.disk, oldPath, newPath)) {
    throw BuildError("the new list would replace " + oldName + " itself" + untouched);
  }
  return newPath;
}

}  // namespace

void runDiff(RunContext& run) {
  ListFile oldFile = readListFile(run.disk, run.options.nodeList);
  ListFile diffFile = readListFile(run.disk, *run.options.diffFile);
  const std::string oldName = oldFile.name();
  const std::string untouched = "; " + oldName + " and the database are left as they were";
  std::string newList;
  try {
    newList = applyNodeDiff(oldFile.contents, diffFile.contents, oldName, diffFile.name());
  } catch (const BuildError& e) {
    throw BuildError(e.what() + untouched);
  }
  // The old list's memory goes back before the new one is built.
  std::string().swap(oldFile.contents);
  std::string().swap(diffFile.contents);
  const std::filesystem::path newPath = newListPath(run, newList, diffFile, oldName, untouched);
  // The disk writes the new list while it is read into records; it is in
  // place, and on the disk, before the build says or writes anything, and
  // stays when the build fails.
  PendingFile pendingList(run.disk, newPath, newList);
  pendingList.waitInBackground();
  std::optional<ReadList> read;
  std::exception_ptr failed;
  try {
    read.emplace(readList(run, newList));
  } catch (...) {
    failed = std::current_exception();
  }
  pendingList.commit();
  if (!run.options.quiet) {
    run.out << "quillbrn: " << newPath.string() << " written from " << oldName << " and "
            << diffFile.name() << " (checksum " << checksumText(checkNodeList(newList).computed)
            << " correct)\n";
  }
  try {
    if (failed) std::rethrow_exception(failed);
    buildList(run, *read, newList, newPath.string());
  } catch (const BuildError& e) {
    throw BuildError(newPath.string() + " is written, but the database was not built: " + e.what());
  }
}

}  // namespace hrmd::quillbrn
