#pragma once
// The account posting legs of an event: the rules KLn_LOG / KLn_X / KLn_P / KLn_N (n 1 to
// 6) of its event type, and of its payment method for n 1 to 4, each writing one row of
// the account ledger in the books of one side. Odd legs post for the from-side company,
// even legs for the to-side company, each in its side's currency, entry and reason.

#include "erp/fixed_point.h"
#include "erp/posting_run.h"
#include "erp/posting_tables.h"

namespace zentra::erp {

// The article line text of a ledger row: the event key right-aligned in 15 characters,
// "-", the writer's suffix.
QString ArticleLineText(const QString& eventKey, const QString& suffix);

// A leg's debit and credit netted into one side: the larger keeps the difference, the
// other 0; then converted by the factor (ten-thousandths).
struct NettedAmounts {
    Amount debit, credit;
};
NettedAmounts NetLegAmounts(Amount debit, Amount credit, qint64 factor);

// The columns every row of the account ledger carries, whichever leg writes it.
struct LedgerRowValues {
    QString accountKey, company, entry, reason, suffix;
    int currency = 0;
    Amount debit, credit;  // already netted or converted
    int decimals = 4;
};
// Appends a ledger row for the event with those columns set; the caller sets any columns
// of its own leg and posts the row.
TSTable& AppendLedgerRow(PostingRun& run, TableCopy& ledger, TSTable& event, const LedgerRowValues& values);

// Writes the rows of leg 1 to 6 for the event (its table standing on the stored header)
// through the open ledger copy; `eventType` is the type's record. Raises (1016) / (1017)
// for a rule's missing account.
void PostAccountLeg(PostingRun& run, TableCopy& ledger, TSTable& event, const Record& eventType, int leg);

}  // namespace zentra::erp
