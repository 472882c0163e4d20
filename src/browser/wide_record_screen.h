// The record screen of a wide database: the board's whole address as a
// caller writes it (2:5020/1234) and its texts whole, each line within 79
// columns, in the record screens' palette (browser/record_palette.h), with
// the classic screen's highlighted key field, telnet line and prompt.
#pragma once

#include "browser/record_browser.h"
#include "door/door.h"
#include "search/selection_list.h"

namespace hrmd {

// Sends the wide record screen for the shown record, as drawRecordScreen
// does the classic one: the lead line, the address, phone, baud and
// selection line pair, the BBS name's pair, the city and sysop pair, the
// status line, then the shared end (drawRecordScreenEnd). The baud is the
// list's whole rate where the record's field could not hold it.
void drawWideRecordScreen(Door& door, const Selection& selection, const RecordBrowser& browser);

// The line of a board the list marks Down or Hold ("Status          Down
// (the node list marks it not operational)"); nothing for any other, so
// a database without the status shows every screen as before.
void drawStatusLine(Door& door, const RecordBrowser& browser);

// "2:5020/1234" for stored fields "00002", "05020", "01234"; "250/12" for
// zone 0, a CSV list's board.
std::string wideAddressText(std::string_view zone, std::string_view net, std::string_view node);

}  // namespace hrmd
