#include "net/outcome.h"

namespace hrmd::net {

std::string_view outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kAnswered:
      return "answered";
    case Outcome::kSilent:
      return "silent";
    case Outcome::kRefused:
      return "refused";
    case Outcome::kNoAnswer:
      return "no answer";
    case Outcome::kNameNotFound:
      return "name not found";
    case Outcome::kNotAllowed:
      return "not allowed";
  }
  return "";
}

}  // namespace hrmd::net
