#pragma once
// Schema G's small record rules beside its chart of accounts: a cost record keeps an
// account of its own in the chart, order transfers and partners carry a change marker for
// the programs that collect what changed, and a payroll record shows its partner's name.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The change marker `column` of the record being posted, when the table has it: "1" on a
// new record, "2" once an existing record whose marker reads 0 is stored again; any other
// marker stays until its collector resets it.
void MarkRecordChange(TSTable& record, const QString& column);

// 2005 on KENCOST: the chart account of the cost record's code, made or edited, takes its
// title and KYRIO, is not movable and is marked ANAL "1"; the chart's own rules run for it.
void KencostAfterPost(PostingRun& run, TSTable& cost);
// 2004 on e_SLORDTRANS1: its UPDATE_KEF change marker.
void UpdateKefMarker(PostingRun& run, TSTable& transfer);
// 2004 on MISTH: SYNAL_D takes the name of the record's partner, when it is found.
void MisthBeforePost(PostingRun& run, TSTable& payroll);

}  // namespace zentra::erp
