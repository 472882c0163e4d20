// One 95-byte record of HRMD.DAT: eight fixed-width text fields.
#pragma once

#include <array>
#include <string>

#include "nodedb/sort_key.h"

namespace hrmd {

struct NodeRecord {
  // field[1] to field[8], each exactly kFieldWidths[n] bytes as stored, fill
  // included; field[0] is unused.
  std::array<std::string, kFieldCount + 1> field;
};

}  // namespace hrmd
