#pragma once
// Analytic accounts (schema G): an event's analytic lines each become one analytic ledger
// row in the from-side company's books, and every analytic account keeps the debit and
// credit totals of its rows. The totals are recounted from the rows themselves whenever a
// row comes, changes or goes (and after an unposting's statements, which raise no row
// events), so a re-post never counts an old amount twice and a removed row leaves nothing
// behind.

#include "erp/posting_run.h"

#include <QList>
#include <QString>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

struct AnalyticKey {
    QString company, account;
};

// Recounts the account's totals, leaving out the row `excludedRow` (one about to go); an
// account that is not kept for the company is left alone.
void RecountAnalyticAccount(PostingRun& run, const AnalyticKey& key, const QString& excludedRow = {});
// The accounts the rows of an event count in, read before the rows are removed.
QList<AnalyticKey> AnalyticKeysOfEvent(PostingRun& run, const QString& eventKey);

// 2003 and 2004 on an analytic ledger row: the account the row leaves is recounted without it.
void AnalyticRowBeforeWrite(PostingRun& run, int code, TSTable& row);
// 2005 on an analytic ledger row.
void AnalyticRowAfterPost(PostingRun& run, TSTable& row);
// 2005 on an analytic line: "(1030)" for a missing event, and a missing account refused.
void PostAnalyticLine(PostingRun& run, TSTable& line);

}  // namespace zentra::erp
