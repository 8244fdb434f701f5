#pragma once
// Schema G: a budget line of an event (KE_PROYP) plans the securities that will settle
// it: a series from DATE1 every PERIOD days while the maturity is not after DATE2, or one
// maturing on DATE0 when PERIOD is 0. Each is stored with its receipt row, so it is
// counted from its ledger like any other security.

#include "erp/posting_run.h"

#include <QList>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// A series longer than this is refused rather than written.
inline constexpr int kMaxPlannedSecurities = 1000;

// The maturities (day numbers) a line plans. A negative period, or a series that would
// pass the cap, raises: such a line names no series that ends.
QList<double> PlannedMaturities(int period, double first, double last, double single);

// 2005 on KE_PROYP.
void PostPlannedSecurities(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
