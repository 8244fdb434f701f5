#pragma once
// Partner balances: for every company, partner and currency the sums of the partner
// ledger's rows (debit, credit, the second pair, the budget pair) and the net debit or
// credit of the first two pairs. A balance is always a recount of the ledger, never an
// increment, so it cannot drift from the rows; it is recounted after a row is stored,
// before a row is deleted through a table, and after an event's rows are removed by
// statement (whose keys are collected before the removal). A key whose last row goes is
// recounted to zero sums. The recount first holds the balance's row, so a second save of
// the same key waits for the first one's end and then counts its rows too: neither loses
// a row. And a company's details copied from its own partner record.

#include "erp/posting_run.h"

#include <QList>
#include <QString>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

struct PartnerKey {
    QString company, partner, currency;
    bool operator==(const PartnerKey&) const = default;
};

// The key of a partner ledger row, or of a balance record.
PartnerKey PartnerKeyOf(PostingRun& run, TSTable& record);

// Recounts the key's balance from the ledger, leaving out the row `excludedRow` (empty:
// none), and makes the balance record when it is missing. A key with an empty or zero
// part has no balance.
void RecountPartnerBalance(PostingRun& run, const PartnerKey& key, const QString& excludedRow = {});

// The keys the event's partner rows count in.
QList<PartnerKey> PartnerKeysOfEvent(PostingRun& run, const QString& eventKey);

// 2003 on a partner ledger row: its balance without it.
void PartnerRowBeforeDelete(PostingRun& run, TSTable& row);
// 2005 on a partner ledger row.
void PartnerRowAfterPost(PostingRun& run, TSTable& row);
// 2004 on a company: its name, address and tax details from its own partner record.
void CopyCompanyDetails(PostingRun& run, TSTable& company);

}  // namespace zentra::erp
