// Archives for tests, packed in memory the way the network's file echo
// sends node lists: ZIP and 7-Zip with libarchive's own writer, and LHA
// and RAR (which that writer cannot make) by hand, stored.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hrmd::testing {

enum class Packer { kZip, kZipStored, kSevenZip };

using Members = std::vector<std::pair<std::string, std::string>>;  // name, contents

// libarchive's write callback for an archive packed into a std::string
// (the `data` given to archive_write_open).
inline la_ssize_t appendToBytes(archive*, void* data, const void* buffer, size_t length) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// One entry of an archive: a file, or with a link target a symbolic link.
struct Entry {
  std::string name;
  std::string contents;
  std::string linkTarget;  // a symbolic link to it when not empty
};

// A ZIP of `entries`, encrypted with the passphrase `passphrase` when it
// is not empty (the old PKWARE cipher, which libarchive writes itself).
inline std::string packZip(const std::vector<Entry>& entries, const char* passphrase = "") {
  std::string bytes;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  if (*passphrase != '\0' &&
      (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
       archive_write_set_passphrase(a, passphrase) != ARCHIVE_OK)) {
    throw std::runtime_error(archive_error_string(a));
  }
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &bytes, nullptr, appendToBytes, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_mtime(entry, 1797984000, 0);
    if (e.linkTarget.empty()) {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
    } else {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_perm(entry, 0777);
      archive_entry_set_symlink(entry, e.linkTarget.c_str());
    }
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        (e.linkTarget.empty() && archive_write_data(a, e.contents.data(), e.contents.size()) < 0)) {
      throw std::runtime_error(archive_error_string(a));
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

inline std::string packArchive(Packer packer, const Members& members) {
  std::string bytes;
  archive* a = archive_write_new();
  if (packer == Packer::kSevenZip) {
    archive_write_set_format_7zip(a);
  } else {
    archive_write_set_format_zip(a);
    if (packer == Packer::kZipStored) archive_write_zip_set_compression_store(a);
  }
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &bytes, nullptr, appendToBytes, nullptr) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(a));
  }
  for (const auto& [name, contents] : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
    archive_entry_set_mtime(entry, 1797984000, 0);
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        archive_write_data(a, contents.data(), contents.size()) < 0) {
      throw std::runtime_error(archive_error_string(a));
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

// A one-member LHA archive, level-0 header, method -lh0- (stored).
inline std::string packLha(const std::string& name, const std::string& contents) {
  auto le = [](std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  uint16_t crc = 0;  // CRC-16/ARC of the contents
  for (unsigned char c : contents) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  std::string header = "-lh0-";
  le(header, static_cast<uint32_t>(contents.size()), 4);
  le(header, static_cast<uint32_t>(contents.size()), 4);
  le(header, 0x5A210000, 4);  // a DOS date and time
  header.push_back(0x20);     // archive attribute
  header.push_back(0);        // header level
  header.push_back(static_cast<char>(name.size()));
  header += name;
  le(header, crc, 2);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::string bytes;
  bytes.push_back(static_cast<char>(header.size()));
  bytes.push_back(static_cast<char>(sum & 0xFF));
  return bytes + header + contents + std::string(1, '\0');
}

// A one-member RAR 4 archive, stored, as packed on Unix (host 3) with
// `mode` as the member's attributes: a packer that keeps only the
// permission bits writes 0644 there, with no file type.
inline std::string packRar(const std::string& name, const std::string& contents, uint32_t mode) {
  auto le = [](std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  auto crc32 = [](std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
      crc ^= c;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
  };
  // Each block: its CRC (the low half of the CRC-32 of the rest), then the rest.
  auto block = [&](const std::string& rest) {
    std::string out;
    le(out, crc32(rest) & 0xFFFF, 2);
    return out + rest;
  };
  std::string archiveHeader;
  archiveHeader.push_back(0x73);
  le(archiveHeader, 0, 2);   // flags
  le(archiveHeader, 13, 2);  // header size
  le(archiveHeader, 0, 6);   // reserved
  std::string fileHeader;
  fileHeader.push_back(0x74);
  le(fileHeader, 0x8000, 2);  // flags: the data follows the header
  le(fileHeader, static_cast<uint32_t>(32 + name.size()), 2);
  le(fileHeader, static_cast<uint32_t>(contents.size()), 4);  // packed size
  le(fileHeader, static_cast<uint32_t>(contents.size()), 4);  // unpacked size
  fileHeader.push_back(3);                                    // host: Unix
  le(fileHeader, crc32(contents), 4);
  le(fileHeader, 0x5A210000, 4);  // a DOS date and time
  fileHeader.push_back(20);       // version needed: 2.0
  fileHeader.push_back(0x30);     // method: stored
  le(fileHeader, static_cast<uint32_t>(name.size()), 2);
  le(fileHeader, mode, 4);
  fileHeader += name;
  std::string end;
  end.push_back(0x7B);
  le(end, 0x4000, 2);
  le(end, 7, 2);
  return std::string("Rar!\x1a\x07\x00", 7) + block(archiveHeader) + block(fileHeader) + contents +
         block(end);
}

}  // namespace hrmd::testing
