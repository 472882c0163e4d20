#include "screens/title_credits.h"

#include <string>

#include "door/door.h"
#include "door/line_routines.h"

namespace hrmd {

namespace {

// The maker's notice, in its three coloured segments of 5, 12 and 2
// characters; the last one leads into the author's name below it. The door
// is free software (MIT licence), and the notice says so.
constexpr std::string_view kNotice[3] = {"Free ", "door made by", ": "};
constexpr std::string_view kAuthor = "Marguerite Quillan-Harrow";
constexpr std::string_view kStreet = "1187 Brennock Lane";
constexpr std::string_view kCityLine = "Harrowgate Falls, OR 97999";
constexpr std::string_view kVoiceLine = "Voice: (503) 555-0143";

}  // namespace

void showTitleAndCredits(Door& door) {
  printCentredLine(door, 7, "Harrowmeldine Door");
  write(door, 6, spaces(34) + "Version  ");
  const std::string& version = door.session.versionText;
  printLine(door, 3, version.size() > 3 ? version.substr(version.size() - 3) : version);
  door.writeLine();
  door.pause(1);

  const int noticeLength =
      static_cast<int>(kNotice[0].size() + kNotice[1].size() + kNotice[2].size());
  write(door, 1, spaces((80 - noticeLength) / 2) + std::string(kNotice[0]));
  write(door, 7, kNotice[1]);
  printLine(door, 6, kNotice[2]);
  printCentredLine(door, 3, kAuthor);
  printCentredLine(door, 5, kStreet);
  printCentredLine(door, 6, kCityLine);
  printCentredParagraph(door, 7, kVoiceLine);
  printCentredParagraph(door, 2, "Compiled using Door Patch 3.8");
}

}  // namespace hrmd
