// Reading a file the builder was given or found in a directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hrmd::quillbrn {

// The bytes of `path`: the whole file, or at most `limit` bytes from its
// start. Throws BuildError ("cannot read PATH: reason") when it cannot be
// opened or read, a directory included.
std::string readFile(const std::string& path, size_t limit = SIZE_MAX);

}  // namespace hrmd::quillbrn
