#include "nodedb/run_scan.h"

namespace hrmd {

namespace {

// Whether `field`, folded as the key says, begins with `text`; a field
// cannot begin with a text longer than itself.
bool beginsWith(std::string_view field, std::string_view text, bool folded) {
  if (field.size() < text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = folded ? foldUpper(field[i]) : field[i];
    if (c != text[i]) return false;
  }
  return true;
}

// The early stop: the run is in the key's order, so once a field begins
// with a later character than the text, no later record can match.
bool pastTheText(std::string_view field, std::string_view text, bool folded) {
  if (field.empty() || text.empty()) return false;
  const char first = folded ? foldUpper(field[0]) : field[0];
  return static_cast<unsigned char>(first) > static_cast<unsigned char>(text[0]);
}

}  // namespace

void scanRun(NodeDatabase& database, SortKey key, std::string_view text, const KeyRange& range,
             const IndexBuffer& buffer, std::vector<int>& matches) {
  matches.clear();
  if (!range.found) return;
  const SortKeyInfo& info = sortKeyInfo(key);
  for (int p = range.first; p <= range.last; ++p) {
    const int recordNumber = buffer.at(p);
    const NodeRecord record = database.readNodeRecord(recordNumber);
    const std::string& field = record.field[info.fieldSearched];
    if (info.earlyStop && pastTheText(field, text, info.fieldFolded)) break;
    if (!beginsWith(field, text, info.fieldFolded)) continue;
    matches.push_back(recordNumber);
    if (matches.size() >= static_cast<size_t>(kRecordCapacity)) break;
  }
}

}  // namespace hrmd
