#pragma once
// An invoicing event lists, in link rows, the earlier events or goods lines it invoices;
// storing a link row marks what it links as invoiced (TIMOL_FLAG 1). The mark is written
// by a statement, so the marked event or line raises no table events and is not posted
// again. Marks are never cleared: a deleted or changed link leaves its mark.

#include "erp/posting_run.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// After a link row (KE_EVENT / OV_KE_EVENT) is stored.
void MarkLinkedInvoiced(PostingRun& run, TSTable& link);

}  // namespace zentra::erp
