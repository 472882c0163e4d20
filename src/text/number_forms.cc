#include "text/number_forms.h"

namespace hrmd {

std::string signedForm(long n) {
  std::string text(1, n < 0 ? '-' : ' ');
  // Through unsigned, so the most negative number has its digits too.
  const unsigned long magnitude = n < 0 ? 0UL - static_cast<unsigned long>(n) : n;
  text.append(std::to_string(magnitude));
  return text;
}

std::string bareForm(long n) {
  return signedForm(n).substr(1);
}

}  // namespace hrmd
