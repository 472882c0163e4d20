// A program's command-line options as a table of rows, and the one lookup of
// an argument in it, which the door's command line and the builder's share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hrmd {

// One option of a program; `Option` is the program's own enum of them.
template <typename Option>
struct OptionRow {
  std::string_view name;       // "--output", or "-D" for an option with a short form alone
  std::string_view shortName;  // "-o" beside "--output"; empty for none
  bool takesValue;
  Option option;
};

// How an argument names its option.
struct OptionUse {
  std::string_view spelled;          // the form the argument gives, "-o" or "--output"
  std::optional<std::string> value;  // a value given in the argument itself
  bool joined = false;               // that value is joined to a short form: "-H5"
};

// Whether `arg` is the option form `form` ("--output" or "-o"): exactly; as
// "--output=value" for a long form, whether or not it takes a value; or as
// "-ovalue" for a short form that takes one. `use` says how.
bool namesOption(std::string_view form, bool takesValue, std::string_view arg, OptionUse& use);

// The first row whose name or short form `arg` is (see namesOption), with
// `use` saying how; nullptr for none. The caller decides what a value where
// none is taken, or a joined one, means on its command line.
template <typename Option>
const OptionRow<Option>* findOption(std::span<const OptionRow<Option>> rows, std::string_view arg,
                                    OptionUse& use) {
  for (const OptionRow<Option>& row : rows) {
    if (namesOption(row.name, row.takesValue, arg, use)) return &row;
    if (!row.shortName.empty() && namesOption(row.shortName, row.takesValue, arg, use)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace hrmd
