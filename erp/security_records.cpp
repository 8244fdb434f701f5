/*
 * Keeps a security's record equal to what its ledger rows add up to, and works out from those rows
 * which account the security stands on. The derived fields are set in one place, the record's
 * before-post handler, so the other paths only bring about a store of the record: a stored row, a
 * row about to be deleted, an explicit recount. The ledger key to leave out travels to that
 * handler through the posting context. The account question is separate and only reads: a
 * statement built per dialect, then matched back to the codes as the rows spell them.
 */
#include "erp/security_records.h"

#include "core/context/zthread.h"
#include "erp/posting_messages.h"
#include "erp/posting_sql.h"
#include "erp/posting_tables.h"
#include "platform/db/dialect_column_names.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/number_text.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"

namespace zentra::erp {

namespace {

// A remaining amount below one cent is nothing: a cheque covered by 60 and 39.995 is
// settled, not left open for half a cent.
constexpr Amount kLeastRemaining = Amount::FromUnits(Amount::Scale / 100);

// Integer division drops the fraction: "620.0000" gives 620 and "12.9" gives 12.
qint64 securityWhole(const QString& text)
{
    return Amount::FromText(text.trimmed()).units() / Amount::Scale;
}

// No partner key gives an empty name, so clearing a party on the record also clears the name
// stored beside it.
QString securityPartyName(PostingRun& run, const QString& partnerKey)
{
    if (IsNoKey(partnerKey))
        return {};
    return RowByKey(run.context, run.session, run.names.partner, partnerKey).value(run.names.partnerName.toUpper());
}

// The key as the ledger's rows name it: the value read as a whole number.
QString securityKeyOf(const QString& text)
{
    return QString::number(securityWhole(text));
}

// A sum of account keys is read back as a key: 620.0 is the account 620.
QString accountKeyText(const QString& sum)
{
    // Only a whole value is rewritten. 38.1 stays as it came, and so does text that does not read
    // as a number, an empty one included.
    bool ok = false;
    const double value = sum.toDouble(&ok);
    if (ok && value == double(qint64(value)))
        return QString::number(qint64(value));
    return sum;
}

}  // namespace

// One pass over the rows gives the sum and the three latest values. For example, rows of day 5
// (event 10, status 2), day 8 (event 12, status 4) and day 8 (event 11, status 2) give status 4:
// day 8 beats day 5, and event 11 does not beat event 12 on the same day.
SecurityScan ScanSecurityLedger(PostingRun& run, const QString& security, const QString& excludedRow)
{
    const PostingNames& n = run.names;
    SecurityScan scan;
    if (security.trimmed().isEmpty())
        return scan;
    // By the ledger's own key within the security: the order its security index keeps.
    // A column an older dictionary lacks reads as empty.
    const auto column = [&](const QString& name) {
        return SchemaHasColumn(run.session, n.securityLedger, name) ? name : QStringLiteral("NULL");
    };
    // The fixed one-letter aliases let the loop below read the rows alike in both schemas,
    // whatever the columns are called there.
    QString sql = QStringLiteral("SELECT %1 AS H, %2 AS S, %3 AS R, %4 AS C, %5 AS D, %6 AS E FROM %7 WHERE (%8 = :K)")
                      .arg(column(n.securityHolder), column(n.securityStatus), column(n.receiveType),
                           column(n.rowCovered), db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour),
                           n.eventKey, n.securityLedger, n.security);
    // The values stand in the order of their placeholders, so the excluded key is appended only
    // together with its condition.
    QStringList values{securityKeyOf(security)};
    if (!excludedRow.isEmpty()) {
        sql += QStringLiteral(" AND (%1 <> :X)").arg(n.securityLedger);
        values << excludedRow;
    }
    sql += QStringLiteral(" ORDER BY %1").arg(n.securityLedger);
    const QList<ServiceRow> rows = QueryRows(&run.session, sql, values);
    if (rows.isEmpty())
        return scan;

    // Holder, status and receive type each remember the date and event they came from, because the
    // latest filled value of each may stand on a different row.
    struct Latest {
        QString value;
        double date = 0;
        qint64 event = 0;
    };
    const auto dateOf = [](const ServiceRow& row) { return StrToDateApp(row.value(QStringLiteral("D")), 0); };
    const ServiceRow& first = rows.front();
    const double firstDate = dateOf(first);
    const qint64 firstEvent = securityWhole(first.value(QStringLiteral("E")));
    Latest holder{first.value(QStringLiteral("H")), firstDate, firstEvent};
    Latest status{first.value(QStringLiteral("S")), firstDate, firstEvent};
    Latest receive{first.value(QStringLiteral("R")), firstDate, firstEvent};
    // The first row passes through here again so that its covered amount is counted; it cannot
    // replace itself, since a row must be strictly later to win.
    for (const ServiceRow& row : rows) {
        scan.covered += Amount::FromText(row.value(QStringLiteral("C")));
        const double date = dateOf(row);
        const qint64 event = securityWhole(row.value(QStringLiteral("E")));
        const auto take = [&](Latest& item, const QString& value) {
            if (value.isEmpty())
                return;
            // With equal date and equal event the value already held stays, so among such rows the
            // lower ledger key wins. This makes the ORDER BY above part of the result.
            if (date > item.date || (date == item.date && event > item.event))
                item = {value, date, event};
        };
        take(holder, row.value(QStringLiteral("H")));
        take(status, row.value(QStringLiteral("S")));
        take(receive, row.value(QStringLiteral("R")));
    }
    scan.holder = holder.value;
    scan.status = status.value;
    scan.receiveType = receive.value;
    return scan;
}

// Face 100 with 99.995 covered leaves 0.005, which becomes 0 with status 3; exactly 0.01 left
// stays open. More covered than the face gives a negative rest, which is also taken as 0 and
// settled. The scan inside the result keeps the ledger's own status, so callers must take the
// status from the count.
SecurityCount CountSecurity(const SecurityScan& scan, Amount face)
{
    SecurityCount count{scan, face - scan.covered, scan.status};
    if (count.remaining < kLeastRemaining) {
        count.remaining = Amount();
        count.status = QString::number(kSecuritySettled);
    }
    return count;
}

// Overwrites the party names and all the derived fields, so a value a caller put there before
// posting does not survive. The covered amount, status, holder and receive type can be changed
// lastingly only through ledger rows.
void SecurityBeforePost(PostingRun& run, TSTable& security)
{
    const PostingNames& n = run.names;
    SetFieldText(security, n.firstPartyName, securityPartyName(run, FieldText(security, n.firstParty)));
    SetFieldText(security, n.secondPartyName, securityPartyName(run, FieldText(security, n.secondParty)));
    const QString key = FieldText(security, n.security);
    if (!key.isEmpty())  // the record's lock first: two recounts of one security wait for each other
        ExecuteStatement(&run.session, QStringLiteral("UPDATE %1 SET %1 = %1 WHERE (%1 = :K)").arg(n.security),
                         {securityKeyOf(key)});
    // A record without a key yet has no rows to scan: nothing is covered and the whole face amount
    // remains.
    const SecurityScan scan =
        key.isEmpty() ? SecurityScan() : ScanSecurityLedger(run, key, run.context.securityRowBeingDeleted);
    const SecurityCount count = CountSecurity(scan, FieldAmount(security, n.faceAmount));
    SetFieldAmount(security, n.securityCovered, count.scan.covered, 4);
    // An empty column name means the schema in use keeps no remaining amount; the status still
    // follows from the computed one.
    if (!n.securityRemaining.isEmpty())
        SetFieldAmount(security, n.securityRemaining, count.remaining, 4);
    SetFieldText(security, n.securityStatus, count.status);
    SetFieldText(security, n.securityHolder, count.scan.holder);
    SetFieldText(security, n.receiveType, count.scan.receiveType);
}

// Runs when the row is already in the ledger, so the recount started by the store below includes
// it. With 60 covered and a new row of 40, this sets 100 and the scan again finds 60 + 40 = 100;
// the row is not counted twice, because the scan's sum replaces the field.
void SecurityRowAfterPost(PostingRun& run, TSTable& row)
{
    const PostingNames& n = run.names;
    TableCopy securities(run.session, n.security);
    // A movement must name an existing security; otherwise the posting is refused with message
    // 1011.
    if (!securities.seekKey(securityKeyOf(FieldText(row, n.security))))
        RefusePosting(PostingMessage(1011, run.schema), run.session);
    securities.edit();
    TSTable& security = securities.entry();
    SetFieldAmount(security, n.securityCovered,
                   FieldAmount(security, n.securityCovered) + FieldAmount(row, n.rowCovered), 4);
    const QVariant date = FieldValue(row, db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour));
    // The row's own status decides which date is set, not the status the record ends up with. A
    // status other than 2 or 4 leaves both dates as they were.
    const int status = int(securityWhole(FieldText(row, n.securityStatus)));
    if (status == kSecurityTransferred)
        SetFieldValue(security, n.transferDate, date);
    else if (status == kSecurityReceived)
        SetFieldValue(security, n.receiptDate, date);
    securities.post();
}

void SecurityRowBeforeDelete(PostingRun& run, TSTable& row)
{
    // The row is still there: the recount leaves it out, so the record does not keep an
    // amount its ledger no longer holds.
    RecountSecurity(run, FieldText(row, run.names.security), FieldText(row, run.names.securityLedger));
}

// Storing the row sets off the after-post handler above, so the security's record must exist
// before its first movement is appended.
void AppendSecurityMovement(PostingRun& run, const SecurityMovement& m)
{
    const PostingNames& n = run.names;
    TableCopy ledger(run.session, n.securityLedger);
    TSTable& row = ledger.entry();
    ledger.append();
    SetFieldText(row, n.security, m.security);
    SetFieldValue(row, db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour), m.date);
    SetFieldText(row, n.documentText, m.document);
    SetFieldText(row, n.currencyColumn, m.currency);
    SetFieldText(row, n.lineReason, m.reason);
    SetFieldText(row, n.securityStatus, m.status);
    SetFieldText(row, n.eventKey, m.eventKey);
    SetFieldText(row, QStringLiteral("TYPE"), m.type);
    SetFieldText(row, QStringLiteral("CREAT"), m.createdBy);
    SetFieldText(row, n.securityDebitAccount, m.debitAccount);
    SetFieldText(row, n.securityCreditAccount, m.creditAccount);
    SetFieldAmount(row, n.rowCovered, m.covered, 4);
    SetFieldText(row, n.securityHolder, m.holder);
    SetFieldText(row, n.receiveType, m.receiveType);
    ledger.post();
}

// DISTINCT gives each security once however many rows the event wrote for it, so the caller
// recounts it once. A ledger without the security column gives an empty list.
QStringList SecuritiesOfEvent(PostingRun& run, const QString& eventKey)
{
    const PostingNames& n = run.names;
    QStringList keys;
    if (!SchemaHasColumn(run.session, n.securityLedger, n.security))
        return keys;
    for (const ServiceRow& row : QueryRows(&run.session,
                                           QStringLiteral("SELECT DISTINCT %1 AS S FROM %2 WHERE (%3 = :E)")
                                               .arg(n.security, n.securityLedger, n.eventKey),
                                           {eventKey}))
        keys << row.value(QStringLiteral("S"));
    return keys;
}

// Changes no field itself: it opens the record and stores it, and the before-post handler does the
// counting.
void RecountSecurity(PostingRun& run, const QString& security, const QString& excludedRow)
{
    if (IsNoKey(security))
        return;
    TableCopy securities(run.session, run.names.security);
    if (!securities.seekKey(securityKeyOf(security)))
        return;  // a row of a security since deleted: nothing to keep in step
    // Puts the previous exclusion back when the function is left, also when the store raises.
    // Without it a later recount in the same context would still skip this row.
    struct Exclusion {
        PostingContext& context;
        QString saved;
        ~Exclusion() { context.securityRowBeingDeleted = saved; }
    } exclusion{run.context, run.context.securityRowBeingDeleted};
    // Set even when empty, so a plain recount inside another one does not inherit the outer
    // exclusion.
    run.context.securityRowBeingDeleted = excludedRow;
    securities.edit();
    securities.post();
}

// Finds the account by arithmetic on account keys: an account the security has left is debited
// once and credited once, and so cancels out. Debit 620, then debit 621 with credit 620, sums to
// 1241 against 620, which leaves 621 on side 1. If the credits are greater, the difference is
// taken the other way round and the side is 2; equal sums give 0 and side 2.
QStringList SecurityAccountStatement(const PostingNames& n, const QString& dialect, qint64 security, double day,
                                     qint64 eventKey)
{
    const bool g = n.schema == Schema::G;
    const QString s = n.security;
    const QString l = n.securityLedger;
    const QString d = n.securityDebitAccount;
    const QString c = n.securityCreditAccount;
    // These aliases are the names GetSecurityAccount reads the result by, so the two must change
    // together.
    const QString account = g ? QStringLiteral("LOG") : QStringLiteral("OV_ACCOUNT");
    const QString side = g ? QStringLiteral("XP") : QStringLiteral("DEBIT_P");
    // The event comparison is strict: the rows of the asking event itself do not count, and the
    // answer is where the security stood before it.
    const QString keys = QStringLiteral(" AND (%1.%2 =%3) AND (%1.%4 <%5)")
                             .arg(l, s, QString::number(security), n.eventKey, QString::number(eventKey));
    // Because of the grouping, no matching rows means no result row at all, instead of one row
    // with null sums; the caller's test for an empty result depends on that.
    const QString groupBy = QStringLiteral("GROUP BY %1.%1").arg(s);
    if (dialect == dialect::Oracle || dialect == dialect::MsSqlServer) {
        const bool oracle = dialect == dialect::Oracle;
        // The pattern has to agree with the mask given to TO_DATE on the next line.
        const QString ymd = FormatDateTime(QStringLiteral("yyyy/mm/dd"), day, AppFormatSettings());
        const QString date = oracle ? QStringLiteral("TO_DATE('%1','yyyy/mm/dd')").arg(ymd) : u'"' + ymd + u'"';
        const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), dialect);
        const QString greater = QStringLiteral("Sum(%1.%2) > Sum(%1.%3)").arg(l, d, c);
        const QString sideCase = QStringLiteral("CASE WHEN SUM(%1.%2) > Sum(%1.%3) THEN 1 ELSE 2 END").arg(l, d, c);
        QStringList lines;
        // Oracle takes the column alias after the expression, SQL Server here takes it in front
        // with an equals sign; this is why the pieces are put together differently.
        lines << (oracle ? QStringLiteral("SELECT %1.%1, CASE WHEN %2 THEN").arg(s, greater)
                         : QStringLiteral("SELECT %1.%1, %2 = CASE WHEN %3 THEN").arg(s, account, greater))
              << QStringLiteral("(Sum(%1.%2)-Sum(%1.%3)) ELSE").arg(l, d, c)
              << QStringLiteral("(Sum(%1.%2)-Sum(%1.%3)) END%4")
                     .arg(l, c, d, oracle ? u' ' + account + u',' : QStringLiteral(","))
              << (oracle ? sideCase + u' ' + side : side + QStringLiteral(" = ") + sideCase)
              << QStringLiteral("FROM %1, %2").arg(l, s) << QStringLiteral("WHERE (%1.%1 = %2.%1) AND").arg(s, l)
              << QStringLiteral("(%1.%2 <= (%3))").arg(l, dateColumn, date) + keys << groupBy;
        return lines;
    }
    // The remaining case is written in Access syntax, with IIf in place of CASE. This opening part
    // is used twice, once for the account and once for the side, and each use closes it with its
    // own two results.
    const QString greater = QStringLiteral("IIf(Sum([%1].[%2])>Sum([%1].[%3]),").arg(l, d, c);
    return {QStringLiteral("SELECT %1.%1, ").arg(s) + greater,
            QStringLiteral("Sum([%1].[%2])-Sum([%1].[%3]),").arg(l, d, c),
            QStringLiteral("Sum([%1].[%2])-Sum([%1].[%3])) AS %4,").arg(l, c, d, account),
            greater,
            QStringLiteral("1,"),
            QStringLiteral("2) AS %1").arg(side),
            QStringLiteral("FROM %1 INNER JOIN %2 ON %1.%1 = %2.%1").arg(s, l),
            QStringLiteral("WHERE (%1.DATE <= CDATE(\"%2\"))").arg(l, sql::SqlDateLiteral(dialect::MsAccess, day))
                + keys,
            groupBy};
}

// Keys that are not whole numbers, or no earlier rows, give an empty account and side "0".
// Otherwise the computed number is matched against the account codes in the security's rows.
SecurityAccount GetSecurityAccount(PostingRun& run, const QString& security, const QString& dateText,
                                   const QString& eventKey)
{
    SecurityAccount result;
    bool securityOk = false;
    bool eventOk = false;
    // Keys go into the statement as numbers: a text that is none names no security.
    const qint64 securityKey = security.trimmed().toLongLong(&securityOk);
    const qint64 event = eventKey.trimmed().toLongLong(&eventOk);
    if (!securityOk || !eventOk)
        return result;
    const QStringList lines =
        SecurityAccountStatement(run.names, run.session.SqlFlavour, securityKey, StrToDateApp(dateText, 0), event);
    // The statement is limited to one security and grouped by its key, so there is at most one row
    // to read.
    const QList<ServiceRow> rows = QueryRows(&run.session, lines.join(u'\n'));
    if (rows.isEmpty())
        return result;
    const bool g = run.schema == Schema::G;
    const ServiceRow& row = rows.front();
    result.account = accountKeyText(row.value(g ? QStringLiteral("LOG") : QStringLiteral("OV_ACCOUNT")));
    // The statement counts account codes as numbers, so "38.10" comes back as 38.1: the
    // account is the one of the security's own movements that has that value, as written.
    // The sum is read in the application's number format too ("38,1" where the comma is its
    // decimal separator).
    bool numeric = false;
    double value = result.account.toDouble(&numeric);
    if (!numeric)
        numeric = TryStrToFloat(result.account, value, AppFormatSettings());
    // Debit and credit codes are searched together, and the same key is bound twice because each
    // half of the union has its own placeholder. If no code has the value, the computed text stays
    // as the account.
    if (numeric)
        for (const ServiceRow& written :
             QueryRows(&run.session,
                       QStringLiteral("SELECT %2 AS A FROM %1 WHERE %3 = :S UNION SELECT %4 AS A FROM %1 WHERE %3 = :T")
                           .arg(run.names.securityLedger, run.names.securityDebitAccount, run.names.security,
                                run.names.securityCreditAccount),
                       {QString::number(securityKey), QString::number(securityKey)})) {
            bool ok = false;
            const QString text = written.value(QStringLiteral("A")).trimmed();
            // Text that is no number converts to 0, so the ok flag must hold as well, or such text
            // would match a computed 0. Codes that stand for no account are passed over.
            if (text.toDouble(&ok) == value && ok && !IsNoKey(text)) {
                result.account = text;
                break;
            }
        }
    // A side other than 1 or 2 leaves the default "0".
    const qint64 side = securityWhole(row.value(g ? QStringLiteral("XP") : QStringLiteral("DEBIT_P")));
    if (side == 1)
        result.side = g ? QStringLiteral("Χ") : QStringLiteral("D");
    else if (side == 2)
        result.side = g ? QStringLiteral("Π") : QStringLiteral("G");
    return result;
}

}  // namespace zentra::erp
