// The record screen of the browser: the field colours, the read of the
// record at the current position, and the fixed screen drawn from it.
#pragma once

#include "browser/record_browser.h"
#include "door/door.h"
#include "nodedb/node_database.h"
#include "search/selection_list.h"

namespace hrmd {

// All seven displayed fields colour 7, the key's own field colour 5 (the
// sysop name under SYSOP, whose searched last name is never shown).
void setFieldColours(RecordBrowser& browser, SortKey key);

// Reads the record at the browser's position in the selection into the
// shown record. False when the error trap abandoned the read: the shown
// record is then left as it was and must not be drawn as this position's.
bool readShownRecord(Door& door, NodeDatabase& database, const Selection& selection,
                     RecordBrowser& browser);

// Sends the record screen for the shown record, its position, the count,
// the key and the minutes left: the pending text as the lead line, the two heading and value
// line pairs, an empty line and the prompt line, whose end stays open. Then
// starts the input wait.
// A record of a wide database is drawn on the wide screen
// (browser/wide_record_screen.h).
void drawRecordScreen(Door& door, const Selection& selection, const RecordBrowser& browser);

// The end both screens share: the telnet line when the record has an
// address (with the probe's answer when it has one, browser/answer_line.h,
// and under it, with the gateway on, the line saying T calls the board),
// an empty line and the prompt line; then the input wait.
void drawRecordScreenEnd(Door& door, const Selection& selection, const RecordBrowser& browser);

}  // namespace hrmd
