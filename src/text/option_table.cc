#include "text/option_table.h"

namespace hrmd {

bool namesOption(std::string_view form, bool takesValue, std::string_view arg, OptionUse& use) {
  use = OptionUse{};
  if (!arg.starts_with(form)) return false;
  use.spelled = form;
  if (arg.size() == form.size()) return true;
  // "--log=FILE" is read even for an option without a value, so that the
  // command line can say it takes none rather than that it is unknown.
  if (form.starts_with("--")) {
    if (arg[form.size()] != '=') return false;
    use.value = std::string(arg.substr(form.size() + 1));
    return true;
  }
  if (!takesValue) return false;
  use.value = std::string(arg.substr(form.size()));
  use.joined = true;
  return true;
}

}  // namespace hrmd
