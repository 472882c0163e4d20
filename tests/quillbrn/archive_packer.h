// Archives for tests, packed in memory the way the network's file echo
// sends node lists: ZIP and 7-Zip with libarchive's own writer, and LHA
// (which that writer cannot make) by hand, stored.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace hrmd::testing {

enum class Packer { kZip, kZipStored, kSevenZip };

using Members = std::vector<std::pair<std::string, std::string>>;  // name, contents

inline std::string packArchive(Packer packer, const Members& members) {
  struct Sink {
    static la_ssize_t write(archive*, void* data, const void* buffer, size_t length) {
      static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
      return static_cast<la_ssize_t>(length);
    }
  };
  std::string bytes;
  archive* a = archive_write_new();
  if (packer == Packer::kSevenZip) {
    archive_write_set_format_7zip(a);
  } else {
    archive_write_set_format_zip(a);
    if (packer == Packer::kZipStored) archive_write_zip_set_compression_store(a);
  }
  archive_write_set_bytes_in_last_block(a, 1);
  if (archive_write_open(a, &bytes, nullptr, Sink::write, nullptr) != ARCHIVE_OK) {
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

}  // namespace hrmd::testing
