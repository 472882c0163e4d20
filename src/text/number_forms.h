// The two forms the door shows numbers in, on screens and in failure
// reports.
#pragma once

#include <string>

namespace hrmd {

// " 25", "-3", " 0": one sign position, then the digits.
std::string signedForm(long n);
// The signed form without its first character: "25", "3", "0".
std::string bareForm(long n);

}  // namespace hrmd
