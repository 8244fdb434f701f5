#pragma once
// The rules of the account ledger itself, which run for every row whoever writes it (a
// leg, an account line, a goods transfer): a budget row keeps its amounts apart, an empty
// amount is 0, the account must exist and be movable, and the row counts into the entry's
// running totals, and a partner-linked row of an event with a payment date makes its
// security. And the account lines a user enters on an event, each of which becomes one
// ledger row in the books of each side's company, followed there by a partner row for the
// partner the line names and one for the partner its account stands for (with a
// securities ledger row when the line names a security); in schema G a line's due date
// makes a dated security.

#include "erp/posting_run.h"
#include "erp/posting_tables.h"

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// Schema G keeps the accounts a row was stored to or deleted from, with their parents
// (`account` is the account's record, its parent under the parent column's name).
void NoteTouchedAccount(PostingRun& run, const Record& account);

// 2004 on the ledger row: raises (1090) for a missing account and refuses one that is
// not movable.
void AccountRowBeforePost(PostingRun& run, TSTable& row);
// 2005 on the ledger row.
void AccountRowAfterPost(PostingRun& run, TSTable& row);
// 2003 on the ledger row.
void AccountRowBeforeDelete(PostingRun& run, TSTable& row);
// 2005 on an account line: (1024) / (1025) / (1026) for a missing event, type or account.
void PostAccountLine(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
