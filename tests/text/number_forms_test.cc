#include "text/number_forms.h"

#include <gtest/gtest.h>

namespace hrmd {
namespace {

TEST(NumberForms, SignedAndBare) {
  const struct {
    long n;
    const char* signedText;
    const char* bareText;
  } cases[] = {{25, " 25", "25"},
               {0, " 0", "0"},
               {-3, "-3", "3"},
               {9999, " 9999", "9999"},
               {-32768, "-32768", "32768"}};
  for (const auto& c : cases) {
    EXPECT_EQ(signedForm(c.n), c.signedText);
    EXPECT_EQ(bareForm(c.n), c.bareText);
  }
}

}  // namespace
}  // namespace hrmd
