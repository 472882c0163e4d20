// The program locations shown in a failure report ("Error # 53 in line 600.").
// A failure reports the last numbered location the door passed. One number
// per step or group of steps; 0 where no location is known.
#pragma once

namespace hrmd::location {

constexpr int kUnknown = 0;
// Start-up.
constexpr int kStartSession = 100;
constexpr int kStartUpTitle = 110;
constexpr int kOpenDatabase = 130;
// Main menu.
constexpr int kMainMenu = 200;
// Presence check.
constexpr int kPresenceCheck = 300;
constexpr int kPresenceNotice = 310;
// The way out.
constexpr int kExitQuestion = 400;
constexpr int kGoodbye = 410;
constexpr int kReturnToBbs = 420;
// Help.
constexpr int kHelp = 500;
// Key menus and notices.
constexpr int kKeyMenu = 600;
constexpr int kNoMatchNotice = 610;
// Search entry and the search itself.
constexpr int kSearchEntry = 700;
constexpr int kGroupLookup = 710;
constexpr int kIndexRange = 720;
constexpr int kSearchScan = 730;
constexpr int kWorkingNotice = 740;
// Selection and list-all.
constexpr int kListAll = 800;
constexpr int kWholeIndex = 810;
constexpr int kSelectionSummary = 820;
// Record browser.
constexpr int kBrowserRead = 900;
constexpr int kBrowserDraw = 910;
constexpr int kBrowserCommand = 920;

}  // namespace hrmd::location
