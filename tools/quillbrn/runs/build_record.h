// The small files a build from a directory (--from) keeps, which the door
// never reads: beside the database, which list and which filters it was
// built from, so that a run with nothing new leaves the database alone and
// keeps to that network's lists; in the directory, which lists quillbrn
// wrote there itself, so that it removes its own old ones and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillbrn/database/index_builder.h"
#include "quillbrn/disk/disk.h"
#include "quillbrn/list/record_fitter.h"

namespace hrmd::quillbrn {

constexpr char kBuildRecordName[] = "quillbrn.from";

// The record's text: the list's name, its first line, title and checksum,
// and the filters.
std::string buildRecord(const std::string& listName, std::string_view listText,
                        const EntryFilters& filters);

// Whether two records describe the same build: the same list (by its first
// line and checksum, under whatever name) and the same filters.
bool sameBuild(std::string_view recorded, std::string_view current);

// The record's lines naming each file of the database as it was written,
// with its size and hash ("file: HRMD.DAT 287640 0123456789abcdef"), so
// that a later run can tell a file damaged in place since, whatever its
// size.
std::string fileLines(const std::vector<DatabaseFile>& files);
// One file as it was written, for the same lines: its name, its size and
// the contentHash of its bytes, taken piece by piece as they went out.
struct WrittenFile {
  std::string name;
  uint64_t size = 0;
  uint64_t hash = 0;
};
std::string fileLines(const std::vector<WrittenFile>& files);

// Whether `directory` holds every file the record names, each of the size
// and hash recorded. False for a record that names no files (one written
// before files were recorded), or none of `layout`'s data file.
bool filesAsRecorded(Disk& disk, const std::filesystem::path& directory, std::string_view record,
                     const Layout& layout);

// The title (listTitle) of the list a record names; from its first line
// when the record is older than its title line; empty when it names none.
std::string recordedTitle(std::string_view record);

constexpr char kWrittenListsName[] = "quillbrn.lists";

// Which file on the disk quillbrn wrote, as fstat saw it once written: a
// file put in its place, the same bytes included, is another inode or was
// modified at another time.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A list quillbrn wrote into the directory, as it was written: a file of
// that name is still quillbrn's only while it is that file, of that size
// and hash.
struct WrittenList {
  std::string name;  // "NODELIST.359": only such names are ever recorded
  int day = 0;       // the date on its first line, as ListDate::day
  uint64_t size = 0;
  uint64_t hash = 0;  // contentHash of the whole file
  // None in an entry of a record written before files were identified: its
  // file is never removed.
  std::optional<FileIdentity> file;
  bool operator==(const WrittenList&) const = default;
};

// A 64-bit FNV-1a hash: enough to tell a file quillbrn wrote from one put
// in its place.
uint64_t contentHash(std::string_view bytes);
// The hash of what came before (contentHash of it) and then `bytes`: the
// hash of a file made in pieces, one piece after the other.
uint64_t contentHash(std::string_view bytes, uint64_t before);

std::string writtenListsText(const std::vector<WrittenList>& lists);

// The lists the text records. A line that does not read as one, or names
// anything but NODELIST.nnn, is left out: nothing is removed on its word.
// A line of the four fields of an older record (name, date, size, hash)
// reads as a list without its file.
std::vector<WrittenList> readWrittenLists(std::string_view text);

}  // namespace hrmd::quillbrn
