// The record screen of the browser: the field colours, the read of the
// record at the current position, and the fixed screen drawn from it.
#pragma once

namespace hrmd {

struct CallState;
struct RecordBrowser;
enum class SortKey;

// All seven displayed fields colour 7, the key's own field colour 5 (the
// sysop name under SYSOP, whose searched last name is never shown).
void setFieldColours(RecordBrowser& browser, SortKey key);

// Reads the record at the selection's position P into the shown record.
// False when the error trap abandoned the read: the shown record is then
// left as it was and must not be drawn as this position's.
bool readShownRecord(CallState& state);

// Sends the record screen for the shown record, P, M, the key and the
// minutes left: the pending text as the lead line, the two heading and value
// line pairs, an empty line and the prompt line, whose end stays open. Then
// starts the input wait.
void drawRecordScreen(CallState& state);

}  // namespace hrmd
