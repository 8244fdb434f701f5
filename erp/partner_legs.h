#pragma once
// The partner ledger's rows: the two partner legs of an event, posted when its amount line
// is stored (leg "2" in the from-side company's books for the to-partner, leg "1" in the
// to-side company's books for the from-partner), each from six rules of the event type
// (KSn_X, KSn_P, KSn_XA, KSn_PA, KSn_XP, KSn_PP) to which the payment method adds its
// first four for events of the first two kinds; the partner lines a user enters on an
// event, each copied into one row; and the rule every row passes, which moves a budget
// row's amounts to the budget pair. Schema G rounds a leg's amounts to the event
// currency's decimals; schema A keeps four.

#include "erp/posting_run.h"
#include "erp/posting_tables.h"

#include <QString>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// After the amount line is stored.
void PostPartnerLegs(PostingRun& run, TSTable& amountLine);
// 2005 on a partner line: (1070) when its event is missing.
void PostPartnerLine(PostingRun& run, TSTable& line);
// 2004 on a partner ledger row.
void PartnerRowBeforePost(PostingRun& run, TSTable& row);

// The document text of a partner row: the event's code and number, blanks removed
// wherever they stand.
QString PartnerDocumentText(const QString& code, const QString& number);

// The partner row (TYPE "11") an account line writes in one side's books for `partner`
// (the partner the line names, or the one its account is linked to): the line's reason
// and amounts, the rest from the event the line belongs to.
struct AccountLinePartnerRow {
    QString partner, company, reason, lineKey;
    Amount debit, credit;
};
void WriteAccountLinePartnerRow(PostingRun& run, TableCopy& ledger, const Record& event,
                                const AccountLinePartnerRow& line);

}  // namespace zentra::erp
