/*
 * Keeps the debit and credit totals of ALOG accounts equal to the sums of their K_ALOG ledger
 * rows, and writes the ledger row of a KE_ALOG line. Totals are recounted from the stored rows,
 * not adjusted by differences, so a repeated recount does no harm. A change of a ledger row needs
 * both halves: AnalyticRowBeforeWrite before the write, for the account a row leaves, and
 * AnalyticRowAfterPost after it, for the account it now stands on.
 */
#include "erp/analytic_accounts.h"

#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

namespace {

// The first two names serve both as a table and as that table's key column, hence statements such
// as FROM K_ALOG WHERE (K_ALOG = :K).
const QString kAccount = QStringLiteral("ALOG");
const QString kLedger = QStringLiteral("K_ALOG");
const QString kLine = QStringLiteral("KE_ALOG");

}  // namespace

// `excludedRow` is a ledger row still stored but about to go or change, so it is left out of the
// sums: with debits of 100 and 50, excluding the second stores 100. Empty means that all rows
// count.
void RecountAnalyticAccount(PostingRun& run, const AnalyticKey& key, const QString& excludedRow)
{
    const PostingNames& n = run.names;
    const QString where = QStringLiteral("(%1 = :C) AND (%2 = :A)").arg(n.companyKey, kAccount);
    const QStringList keyValues{key.company, key.account};
    // An update that changes nothing takes the row's lock until the save ends, so two
    // posts at once cannot both count from the same rows.
    ExecuteStatement(&run.session, QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %3").arg(kAccount, n.companyKey, where),
                     keyValues);
    QString sql =
        QStringLiteral("SELECT SUM(%1) AS SX, SUM(%2) AS SP FROM %3 WHERE %4").arg(n.debit, n.credit, kLedger, where);
    QStringList values = keyValues;
    // The row's key is appended last because the values follow the order of the placeholders.
    if (!excludedRow.isEmpty()) {
        sql += QStringLiteral(" AND (%1 <> :R)").arg(kLedger);
        values << excludedRow;
    }
    const Record totals = FirstRow(run.session, sql, values);
    // The account's keys are listed anew instead of taken from `values`, which may also hold the
    // excluded row.
    ExecuteStatement(&run.session,
                     QStringLiteral("UPDATE %1 SET %2 = :X, %3 = :P WHERE %4").arg(kAccount, n.debit, n.credit, where),
                     {Amount::FromText(totals.value(QStringLiteral("SX"))).toText(4),
                      Amount::FromText(totals.value(QStringLiteral("SP"))).toText(4), key.company, key.account});
}

// The keys come from the event's ledger rows, so a caller that deletes those rows has to ask
// first. The fixed aliases C and A make the result independent of the schema's column names.
QList<AnalyticKey> AnalyticKeysOfEvent(PostingRun& run, const QString& eventKey)
{
    const PostingNames& n = run.names;
    QList<AnalyticKey> keys;
    for (const Record& row : QueryRows(&run.session,
                                       QStringLiteral("SELECT DISTINCT %1 AS C, %2 AS A FROM %3 WHERE (%4 = :E)")
                                           .arg(n.companyKey, kAccount, kLedger, n.eventKey),
                                       {eventKey}))
        keys << AnalyticKey{row.value(QStringLiteral("C")), row.value(QStringLiteral("A"))};
    return keys;
}

void AnalyticRowBeforeWrite(PostingRun& run, int code, TSTable& row)
{
    const QString rowKey = FieldText(row, kLedger);
    // The row is still stored at this point, so it is excluded by key.
    if (code == table_event::BeforeDelete) {
        RecountAnalyticAccount(run, {FieldText(row, run.names.companyKey), FieldText(row, kAccount)}, rowKey);
        return;
    }
    // An edited row may move to another account: the one it leaves is recounted now, the
    // one it goes to after the post.
    if (!row.TableData || row.TableData->state() != db::Dataset::State::Edit || rowKey.isEmpty())
        return;
    // The account being left is read from the database, because the row in hand may already carry
    // the new one.
    const Record stored = FirstRow(
        run.session,
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%3 = :K)").arg(run.names.companyKey, kAccount, kLedger), {rowKey});
    if (!stored.isEmpty())
        RecountAnalyticAccount(run, {stored.value(run.names.companyKey), stored.value(kAccount)}, rowKey);
}

void AnalyticRowAfterPost(PostingRun& run, TSTable& row)
{
    // Nothing is excluded, as the row is now stored. This also restores the total of an edited row
    // that kept its account, which the recount before the write had left without it.
    RecountAnalyticAccount(run, {FieldText(row, run.names.companyKey), FieldText(row, kAccount)});
}

// Both lookups come before the append, and the code after them relies on RefusePosting not
// returning.
void PostAnalyticLine(PostingRun& run, TSTable& line)
{
    const PostingNames& n = run.names;
    TableCopy events(run.session, n.event);
    if (!events.seekKey(FieldText(line, n.eventKey)))
        RefusePosting(PostingMessage(1030, run.schema), run.session);
    TSTable& event = events.entry();
    const QString account = FieldText(line, kAccount);
    if (QueryValue(&run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (%1 = :K)").arg(kAccount), {account})
            .isEmpty())
        RefusePosting(QStringLiteral("ALOG not found, KE_ALOGAfterPost"), run.session);
    // The line's own reason wins; the event's first reason fills in when it is empty.
    QString reason = FieldText(line, n.lineReason);
    if (reason.isEmpty())
        reason = FieldText(event, n.reason1);

    TableCopy ledger(run.session, kLedger);
    TSTable& row = ledger.entry();
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    ledger.append();
    SetFieldText(row, kAccount, account);
    SetFieldValue(row, dateColumn, FieldValue(event, dateColumn));
    // Spaces are removed from the code only, then the number follows: "IN V" and 12 give "INV12".
    SetFieldText(row, n.documentText,
                 QString(FieldText(event, QStringLiteral("CODE"))).remove(u' ')
                     + FieldText(event, db::DialectColumnName(n.number, run.session.SqlFlavour)));
    SetFieldText(row, n.lineReason, reason);
    SetFieldAmount(row, n.debit, FieldAmount(line, n.debit), 4);
    SetFieldAmount(row, n.credit, FieldAmount(line, n.credit), 4);
    SetFieldText(row, QStringLiteral("TYPE"), QStringLiteral("7"));
    // Keeps the key of the line that the ledger row came from.
    SetFieldText(row, QStringLiteral("CREAT"), FieldText(line, kLine));
    SetFieldText(row, n.eventKey, FieldText(event, n.eventKey));
    SetFieldText(row, n.companyEntryKey, run.context.fromRecord);
    SetFieldText(row, n.companyKey, run.context.fromCompany);
    SetFieldText(row, n.currencyColumn, FieldText(event, n.currencyColumn));
    // Stores the row only once all its fields are set.
    ledger.post();
}

}  // namespace zentra::erp
