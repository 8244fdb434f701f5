#pragma once
// Secondary account legs: an event type that moves values also posts, in each company
// side's books, to the ledger account of the partner on the other side, by the type's
// KSL rules (and, for events of the first two kinds, the payment method's). Debit and
// credit are written side by side, not netted (rows of type 600).

#include "erp/posting_run.h"
#include "erp/posting_tables.h"

namespace zentra::erp {

// Side 1 the from-side company's books (the to-partner's account), 2 the to-side's.
void PostSecondaryAccountLegs(PostingRun& run, TableCopy& ledger, TSTable& event, const Record& eventType, int side);

}  // namespace zentra::erp
