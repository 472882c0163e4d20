#include "text/base_name.h"

namespace hrmd {

std::string_view baseName(std::string_view path, bool backslashToo) {
  const size_t slash = path.find_last_of(backslashToo ? "/\\" : "/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace hrmd
