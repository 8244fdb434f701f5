#pragma once
// A security's record kept in step with its ledger. Every store of the record recounts
// its covered amount, remaining amount, status, holder and receive type from the ledger's
// rows; a stored row adds its covered amount and dates the receipt or the transfer, then
// stores the record (which recounts it). Rows removed by a delete or by an event's
// unposting recount their securities too, so a record never keeps a covered amount its
// ledger no longer holds. Where a security stands (account and side) is read from the
// account keys of its rows by one grouped statement per SQL dialect.

#include "erp/fixed_point.h"
#include "erp/posting_run.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace zentra {
class TSTable;
}

namespace zentra::erp {

// The status codes the engine itself gives meaning to.
inline constexpr int kSecurityReceived = 2;
inline constexpr int kSecuritySettled = 3;
inline constexpr int kSecurityTransferred = 4;

// What a security's ledger says of it: the latest holder, status and receive type (latest
// by date, then by the higher event key; a later row without a value keeps the earlier
// one) and the sum of the rows' covered amounts.
struct SecurityScan {
    QString holder, status, receiveType;
    Amount covered;
};

// Reads the ledger of one security; `excludedRow` (a ledger key) is left out, as a row
// being deleted is.
SecurityScan ScanSecurityLedger(PostingRun& run, const QString& security, const QString& excludedRow = {});

// What the record then holds: remaining = face − covered, below 0.01 taken as 0; status 3
// when nothing remains, else the scanned status.
struct SecurityCount {
    SecurityScan scan;
    Amount remaining;
    QString status;
};
SecurityCount CountSecurity(const SecurityScan& scan, Amount face);

// The handlers of the security record and its ledger rows.
void SecurityBeforePost(PostingRun& run, TSTable& security);
void SecurityRowAfterPost(PostingRun& run, TSTable& row);
void SecurityRowBeforeDelete(PostingRun& run, TSTable& row);

// One securities ledger row as the postings write it; storing it recounts its security.
struct SecurityMovement {
    QString security;
    QVariant date;
    QString document;
    QString currency;
    QString reason;
    QString status;
    QString eventKey;
    QString type;
    QString createdBy;
    // The accounts the movement debits and credits ("0": none).
    QString debitAccount = QStringLiteral("0");
    QString creditAccount = QStringLiteral("0");
    Amount covered;
    QString holder;
    QString receiveType;
};
void AppendSecurityMovement(PostingRun& run, const SecurityMovement& movement);

// The securities an event's ledger rows move, collected before its unposting's statement
// removes them, and their recount afterwards.
QStringList SecuritiesOfEvent(PostingRun& run, const QString& eventKey);
void RecountSecurity(PostingRun& run, const QString& security, const QString& excludedRow = {});

// The account a security stands on and the side: over its rows dated on or before `day`
// of events with a lower key than `eventKey`, the difference of the debited and credited
// account keys. The side is "D"/"G" in schema A, "Χ"/"Π" in G, and "0" with no rows.
struct SecurityAccount {
    QString account;
    QString side = QStringLiteral("0");
};
SecurityAccount GetSecurityAccount(PostingRun& run, const QString& security, const QString& dateText,
                                   const QString& eventKey);

// The statement's lines for one dialect (the keys as numbers; the date a day number).
QStringList SecurityAccountStatement(const PostingNames& names, const QString& dialect, qint64 security, double day,
                                     qint64 eventKey);

}  // namespace zentra::erp
