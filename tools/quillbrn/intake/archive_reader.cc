#include "quillbrn/intake/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "quillbrn/intake/list_recognition.h"
#include "quillbrn/intake/read_file.h"
#include "quillbrn/report/build_error.h"
#include "quillbrn/report/report_text.h"
#include "text/base_name.h"
#include "text/case_folding.h"

namespace hrmd::quillbrn {

namespace {

// How a file's first bytes name its packer. The readable ones are those
// libarchive unpacks; the others are named so the sysop knows what to do.
struct Signature {
  const char* format;
  size_t offset;
  std::string_view bytes;
  bool readable;
};

const Signature kSignatures[] = {
    {"ZIP", 0, "PK\x03\x04", true},
    {"ZIP", 0, "PK\x05\x06", true},
    {"7-Zip", 0, "7z\xBC\xAF\x27\x1C", true},
    {"RAR", 0, "Rar!\x1A\x07", true},
    {"ARJ", 0, "\x60\xEA", false},
    {"ZOO", 20, "\xDC\xA7\xC4\xFD", false},
};

bool isLhaHeader(std::string_view bytes) {
  return bytes.size() >= 21 && bytes[2] == '-' && bytes[3] == 'l' &&
         (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-';
}

// An ARC (or PAK) member header: 0x1A, a method from 1 to 11, then a name
// of up to 12 characters ended by NUL. Plain text never starts so.
bool isArcHeader(std::string_view bytes) {
  if (bytes.size() < 29 || bytes[0] != '\x1a' || bytes[1] < 1 || bytes[1] > 11) return false;
  std::string_view name = bytes.substr(2, 13);
  size_t end = name.find('\0');
  return end != std::string_view::npos && end > 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(end),
                     [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

// The packer of `bytes`, with whether libarchive reads it; none for a file
// that is not an archive.
std::optional<Signature> packerOf(std::string_view bytes) {
  for (const Signature& s : kSignatures) {
    if (bytes.size() >= s.offset + s.bytes.size() &&
        bytes.substr(s.offset, s.bytes.size()) == s.bytes) {
      return s;
    }
  }
  if (isLhaHeader(bytes)) return Signature{"LHA", 0, "", true};
  if (isArcHeader(bytes)) return Signature{"ARC", 0, "", false};
  return std::nullopt;
}

// What an archive holds, as its names are shown: its files, and what else
// it holds besides folders ("NODELIST.352 (a symbolic link to ...)").
struct Contents {
  std::vector<std::string> files;
  std::vector<std::string> others;
};

std::string contentsText(const Contents& contents) {
  std::string text = contents.files.empty() ? "it holds no files"
                                            : "its files: " + listedWithMore(contents.files, 10);
  if (!contents.others.empty()) {
    text += (contents.files.empty() ? ", only " : "; besides them ") +
            listedWithMore(contents.others, 10);
  }
  return text;
}

[[noreturn]] void noList(const std::string& path, const Contents& contents) {
  throw BuildError(shownName(path) +
                   " holds no node list or difference file (none of its files begins " +
                   kListHeaderText + " as a list does, or is named NODELIST.* or NODEDIFF.*); " +
                   contentsText(contents));
}

// A member not named like a list is a candidate when its first line is a
// list's header: this much of it is read to tell.
constexpr size_t kHeaderBytes = 1024;

// An entry that is neither a file nor a folder, as the message names it.
std::string otherEntryText(archive_entry* entry, const std::string& name) {
  std::string kind;
  switch (archive_entry_filetype(entry)) {
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      kind = "a symbolic link";
      if (target != nullptr) kind += " to " + shownName(target);
      break;
    }
    case AE_IFIFO:
      kind = "a FIFO";
      break;
    case AE_IFCHR:
    case AE_IFBLK:
      kind = "a device";
      break;
    default:
      kind = "not a file";
      break;
  }
  return shownName(name) + " (" + kind + ")";
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

class Unpacker {
 public:
  Unpacker(const std::string& path, const std::string& bytes, const char* format)
      : path_(path), bytes_(bytes), format_(format) {
    size_t byRatio = std::max(kMemberFloorBytes, bytes.size() * kMaxMemberRatio);
    limit_ = std::min(kMaxMemberBytes, byRatio);
    limitedByRatio_ = byRatio < kMaxMemberBytes;
  }

  // The one list or difference file the archive holds; none when it holds
  // none (refuseNone then says so).
  std::optional<ListFile> unpack() {
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    if (!a) throw BuildError("cannot read " + shownName(path_) + ": out of memory");
    // Only the packers node lists travel in, and no filters: a filter may
    // run an outside program, and nothing here should. A ZIP is read by its
    // central directory, so one cut short anywhere is refused, not read
    // as far as it goes.
    archive_read_support_format_zip_seekable(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_lha(a.get());
    if (archive_read_open_memory(a.get(), bytes_.data(), bytes_.size()) != ARCHIVE_OK) {
      damaged(a.get());
    }
    opened_ = true;
    Contents& contents = contents_;
    std::vector<std::string> candidates;
    std::string encryptedOther;
    ListFile found;
    for (;;) {
      archive_entry* entry = nullptr;
      int status = archive_read_next_header(a.get(), &entry);
      if (status == ARCHIVE_EOF) break;
      // A warning here is about a name's character set, not the data.
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) damaged(a.get());
      std::string name = entryName(entry);
      // A RAR packed on Unix may keep only the permission bits of a file's
      // mode: an entry of no type is a file.
      const auto type = archive_entry_filetype(entry);
      if (type != AE_IFREG && type != 0) {
        if (type != AE_IFDIR) contents.others.push_back(otherEntryText(entry, name));
        continue;
      }
      contents.files.push_back(shownName(name));
      std::string start;
      if (!isListMemberName(name)) {
        // What an encrypted member holds cannot be told; it is named only
        // when nothing else in the archive is a list.
        if (archive_entry_is_encrypted(entry)) {
          if (encryptedOther.empty()) encryptedOther = "(" + shownName(name) + ")";
          continue;
        }
        start = readStart(a.get(), name);
        if (!isListOrDifference(name, start)) continue;
      }
      candidates.push_back(name);
      if (candidates.size() > 1) continue;
      if (archive_entry_is_encrypted(entry)) encrypted("(" + shownName(name) + ")");
      found.member = name;
      found.contents = readMember(a.get(), entry, name, std::move(start));
    }
    if (candidates.empty()) {
      if (!encryptedOther.empty()) encrypted(encryptedOther);
      return std::nullopt;
    }
    if (candidates.size() > 1) {
      throw BuildError(shownName(path_) + " holds more than one node list or difference file, " +
                       "so quillbrn cannot tell which to use; " + contentsText(contents) +
                       "; unpack the one you mean and give quillbrn that file");
    }
    found.path = path_;
    return found;
  }

  static std::string entryName(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
    return name == nullptr ? std::string("?") : std::string(name);
  }

  // Encryption needs a passphrase quillbrn is never given: the sysop
  // unpacks such a file, or asks the network for a plain one.
  [[noreturn]] void encrypted(const std::string& member) const {
    throw BuildError(shownName(path_) + member +
                     " is encrypted: unpack it yourself and give quillbrn the file inside");
  }

  [[noreturn]] void damaged(archive* a) const {
    const char* error = archive_error_string(a);
    std::string why = error ? error : "unreadable";
    // A 7-Zip archive whose names are encrypted too fails at its first
    // header, saying so.
    // (libarchive can only be asked once a format has been chosen.)
    if ((opened_ && archive_read_has_encrypted_entries(a) > 0) ||
        why.find("ncrypt") != std::string::npos) {
      encrypted("");
    }
    // The ZIP reader knows a ZIP by the directory at its end.
    if (why == "Unrecognized archive format" && format_ == std::string("ZIP")) {
      why = "its central directory is missing";
    }
    // Encryption, a multi-volume set or a packing method libarchive lacks
    // is no damage, and unpacking by hand is the way out.
    if (why.find("nsupported") != std::string::npos) {
      throw BuildError(shownName(path_) + ": the " + format_ +
                       " archive uses something quillbrn cannot read (" + why +
                       "); unpack it first and give quillbrn the file inside");
    }
    throw BuildError(shownName(path_) + ": the " + format_ + " archive is damaged or cut short (" +
                     why + "); nothing in it is used");
  }

  [[noreturn]] void tooLarge(const std::string& name) const {
    std::string bound = limitedByRatio_
                            ? std::to_string(kMaxMemberRatio) + " times the archive's size"
                            : std::to_string(kMaxMemberBytes >> 20) + " MB";
    throw BuildError(shownName(path_) + "(" + shownName(name) + ") would unpack to more than " +
                     bound + ", which no node list does; it is not unpacked");
  }

  [[noreturn]] void refuseNone() const { noList(path_, contents_); }

 private:
  // The member's first bytes, up to its first line end or kHeaderBytes.
  std::string readStart(archive* a, const std::string& name) const {
    std::string data;
    char buffer[kHeaderBytes];
    while (data.size() < kHeaderBytes && data.find('\n') == std::string::npos) {
      la_ssize_t n = archive_read_data(a, buffer, kHeaderBytes - data.size());
      if (n == 0) break;
      if (n < 0) damaged(a);
      data.append(buffer, static_cast<size_t>(n));
    }
    if (data.size() > limit_) tooLarge(name);
    return data;
  }

  // The member's bytes after `data`, those of it already read, stopped at
  // the bound before they can pile up.
  std::string readMember(archive* a, archive_entry* entry, const std::string& name,
                         std::string data) const {
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 &&
        static_cast<size_t>(archive_entry_size(entry)) > limit_) {
      tooLarge(name);
    }
    char buffer[1 << 16];
    for (;;) {
      la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
      if (n == 0) break;
      // A bad CRC comes back as a warning: it is damage all the same.
      if (n < 0) damaged(a);
      if (data.size() + static_cast<size_t>(n) > limit_) tooLarge(name);
      data.append(buffer, static_cast<size_t>(n));
    }
    return data;
  }

  const std::string& path_;
  const std::string& bytes_;
  const char* format_;
  Contents contents_;
  size_t limit_ = 0;
  bool limitedByRatio_ = false;
  bool opened_ = false;
};

}  // namespace

std::string ListFile::name() const {
  return member.empty() ? shownName(path) : shownName(path) + "(" + shownName(member) + ")";
}

std::string ListFile::innerName() const {
  return member.empty() ? path : std::string(baseName(member, true));
}

bool looksPacked(std::string_view firstBytes) {
  return packerOf(firstBytes).has_value();
}

ListFile readListFile(Disk& disk, const std::string& path, Links links) {
  return listFileFrom(path, readFile(disk, path, kMaxListFileBytes, links));
}

namespace {

// The list or difference file in `bytes`: the file itself when it is no
// archive; for an archive, its one such member, or with `whenNone` kRefuse
// a BuildError saying it holds none.
enum class WhenNone { kRefuse, kNone };

std::optional<ListFile> listFileOf(const std::string& path, std::string bytes, WhenNone whenNone) {
  std::optional<Signature> packer = packerOf(bytes);
  if (!packer) return ListFile{path, "", std::move(bytes)};
  // An empty ZIP is its end record alone, which the ZIP reader passes over.
  if (bytes.size() == 22 && bytes.compare(0, 4, "PK\x05\x06") == 0) {
    if (whenNone == WhenNone::kNone) return std::nullopt;
    noList(path, Contents{});
  }
  if (!packer->readable) {
    throw BuildError(shownName(path) + " is packed with " + packer->format +
                     ", which quillbrn cannot read; unpack it first and give quillbrn "
                     "the node list or difference file inside");
  }
  Unpacker unpacker(path, bytes, packer->format);
  std::optional<ListFile> found = unpacker.unpack();
  if (!found && whenNone == WhenNone::kRefuse) unpacker.refuseNone();
  return found;
}

}  // namespace

ListFile listFileFrom(const std::string& path, std::string bytes) {
  return std::move(*listFileOf(path, std::move(bytes), WhenNone::kRefuse));
}

std::optional<ListFile> listFileIn(const std::string& path, std::string bytes) {
  return listFileOf(path, std::move(bytes), WhenNone::kNone);
}

}  // namespace hrmd::quillbrn
