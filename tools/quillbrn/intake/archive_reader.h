// Reads a node list or a difference file as the network's file echo brings
// it: a plain file, or a ZIP, 7-Zip, RAR or LHA archive holding one, which
// is unpacked in memory with libarchive. Nothing is ever unpacked to disk.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "quillbrn/intake/read_file.h"

namespace hrmd::quillbrn {

// No node list comes near this size (read_file.h); a member declaring or
// unpacking to more is refused.
constexpr size_t kMaxMemberBytes = kMaxListFileBytes;
// Node lists pack to a fifth of their size or so; a member this many times
// its archive's size is a bomb, not a list. Small archives may always
// unpack to kMemberFloorBytes.
constexpr size_t kMaxMemberRatio = 100;
constexpr size_t kMemberFloorBytes = size_t{1} << 20;

struct ListFile {
  std::string path;    // the file as given
  std::string member;  // the member read from an archive; empty for a plain file
  std::string contents;

  // How messages name it: "NODEDIFF.Z03(NODEDIFF.003)" for a member, else
  // the path, control characters written out ("\x1b").
  std::string name() const;
  // The name that numbers a new list: the member's, else the path's.
  std::string innerName() const;
};

// Whether a file starting with `firstBytes` (its first kilobyte or so) is
// an archive of any packer, readable or not, rather than a plain file.
bool looksPacked(std::string_view firstBytes);

// Reads `path`, a regular file of at most kMaxListFileBytes. An archive
// must hold exactly one member that is a node list or a difference file
// (list_recognition.h: named like one, or beginning with a list's first
// line), a file (a link or a device of such a name is named as what it
// is). Throws BuildError with one
// sentence saying what is wrong and what to do (a file that cannot be
// read, a format libarchive cannot read, a damaged or encrypted archive,
// no or two candidates, a member beyond the bounds above). Names from
// outside are shown with their control characters written out.
ListFile readListFile(Disk& disk, const std::string& path, Links links = Links::kFollow);
// The same for the bytes of a file already read; `path` names it in messages.
ListFile listFileFrom(const std::string& path, std::string bytes);
// The same, but none for an archive that holds no list or difference file
// (a directory's other archives are passed over); a plain file is always
// itself, for the caller to tell by its first line.
std::optional<ListFile> listFileIn(const std::string& path, std::string bytes);

}  // namespace hrmd::quillbrn
