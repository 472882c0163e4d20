#include "text/option_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hrmd {
namespace {

enum class Opt { kDrop, kLocal, kOutput, kQuiet, kLog };

constexpr OptionRow<Opt> kRows[] = {
    {"-D", "", true, Opt::kDrop},           {"-L", "", false, Opt::kLocal},
    {"--output", "-o", true, Opt::kOutput}, {"--quiet", "-q", false, Opt::kQuiet},
    {"--log", "", true, Opt::kLog},
};

TEST(OptionTable, FindsTheRowAndHowTheArgumentNamesIt) {
  const struct {
    const char* arg;
    std::optional<Opt> option;  // nullopt: no row
    const char* spelled;
    std::optional<std::string> value;
    bool joined;
  } cases[] = {
      {"-D", Opt::kDrop, "-D", std::nullopt, false},
      {"-DDOOR.SYS", Opt::kDrop, "-D", "DOOR.SYS", true},
      {"-D=x", Opt::kDrop, "-D", "=x", true},  // a short form's value is all that follows
      {"-L", Opt::kLocal, "-L", std::nullopt, false},
      {"-Lx", std::nullopt, "", std::nullopt, false},  // takes no value, so no joined one
      {"--output", Opt::kOutput, "--output", std::nullopt, false},
      {"-o", Opt::kOutput, "-o", std::nullopt, false},
      {"--output=db", Opt::kOutput, "--output", "db", false},
      {"--output=a=b", Opt::kOutput, "--output", "a=b", false},
      {"--output=", Opt::kOutput, "--output", "", false},
      {"-odb", Opt::kOutput, "-o", "db", true},
      {"--outputs", std::nullopt, "", std::nullopt, false},
      {"--quiet=yes", Opt::kQuiet, "--quiet", "yes", false},  // the caller says it takes none
      {"-q", Opt::kQuiet, "-q", std::nullopt, false},
      {"-qv", std::nullopt, "", std::nullopt, false},
      {"--log", Opt::kLog, "--log", std::nullopt, false},
      {"--lo", std::nullopt, "", std::nullopt, false},
      {"-d", std::nullopt, "", std::nullopt, false},  // forms are matched exactly, case too
      {"--", std::nullopt, "", std::nullopt, false},
      {"-", std::nullopt, "", std::nullopt, false},
      {"", std::nullopt, "", std::nullopt, false},
      {"NODELIST.BBS", std::nullopt, "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    OptionUse use;
    const OptionRow<Opt>* row = findOption<Opt>(kRows, c.arg, use);
    ASSERT_EQ(row != nullptr, c.option.has_value()) << c.arg;
    if (!row) continue;
    EXPECT_EQ(row->option, *c.option) << c.arg;
    EXPECT_EQ(use.spelled, c.spelled) << c.arg;
    EXPECT_EQ(use.value, c.value) << c.arg;
    EXPECT_EQ(use.joined, c.joined) << c.arg;
  }
}

}  // namespace
}  // namespace hrmd
