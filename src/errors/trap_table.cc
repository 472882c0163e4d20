#include "errors/trap_table.h"

namespace hrmd {

TrapAction trapAction(int16_t errorNumber, int16_t marker, int retryCount) {
  for (const TrapRow& row : kTrapRows) {
    if (row.errorNumber != errorNumber) continue;
    const bool holds = row.marker == marker && (row.retryLimit == 0 || retryCount < row.retryLimit);
    return holds ? row.action : TrapAction::kReport;
  }
  return TrapAction::kReport;
}

}  // namespace hrmd
