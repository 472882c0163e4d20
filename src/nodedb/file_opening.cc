#include "nodedb/file_opening.h"

#include <cerrno>
#include <utility>

#include "errors/error_numbers.h"
#include "host/operation_failed.h"

namespace hrmd {

namespace {

FileOpener& openerInForce() {
  static FileOpener opener = [](const char* name) { return std::fopen(name, "rb"); };
  return opener;
}

}  // namespace

std::FILE* openDatabaseFile(const char* name) {
  std::FILE* file = openerInForce()(name);
  if (file == nullptr) failFromErrno(errno);
  return file;
}

ScopedFileOpener::ScopedFileOpener(FileOpener opener)
    : previous_(std::exchange(openerInForce(), std::move(opener))) {}

ScopedFileOpener::~ScopedFileOpener() {
  openerInForce() = std::move(previous_);
}

}  // namespace hrmd
