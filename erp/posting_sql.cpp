/*
 * Builds SQL text for the posting engine and runs nothing: callers get a whole statement or a
 * piece to put into one, with the parts that differ chosen by dialect and the event's key left as
 * a :KEY mark.
 */
#include "erp/posting_sql.h"

#include "platform/base/day_number.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"

namespace zentra::erp::posting_sql {

QString DateLiteral(double day, const QString& dialect)
{
    const QString ymd = daynum::toDate(day).toString(QStringLiteral("yyyy/MM/dd"));
    if (dialect == dialect::Oracle)
        return QStringLiteral("TO_DATE('%1','yyyy/mm/dd')").arg(ymd);
    if (dialect == dialect::MsSqlServer)
        return u'\'' + ymd + u'\'';
    if (dialect == dialect::MsAccess)
        return QStringLiteral("CDATE('%1')").arg(sql::SqlDateLiteral(dialect, day));
    return QString();
}

QString AbsoluteDifference(const QString& a, const QString& b, const QString& alias, const QString& dialect)
{
    const QString cases = QStringLiteral("CASE WHEN %1>%2 THEN %1-%2 ELSE %2-%1 END").arg(a, b);
    if (dialect == dialect::MsSqlServer)
        return alias + QStringLiteral(" = ") + cases;
    if (dialect == dialect::Oracle)
        return cases + u' ' + alias;
    // Any dialect but the two above gets IIf; X, P and the alias D give IIf(X>P, X-P, P-X) AS D.
    return QStringLiteral("IIf(%1>%2, %1-%2, %2-%1) AS %3").arg(a, b, alias);
}

QString DeleteEventRows(const QString& ledger, const QString& eventColumn)
{
    return QStringLiteral("DELETE FROM %1 WHERE (%2 = :KEY)").arg(ledger, eventColumn);
}

QString EntryTotals(const PostingNames& n)
{
    // Each sum takes its column's own name as alias, so results are read by the debit and credit
    // roles. With no rows both are NULL, not 0.
    return QStringLiteral("SELECT Sum(%1.%2) AS %2, Sum(%1.%3) AS %3 FROM %1 WHERE (%1.%4 = :KEY)")
        .arg(n.accountLedger, n.debit, n.credit, n.eventKey);
}

QString EventRowCount(const QString& ledger, const QString& eventColumn, const QStringList& amounts)
{
    QString statement = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%2 = :KEY)").arg(ledger, eventColumn);
    if (amounts.isEmpty())
        return statement;
    // DEBIT and GREDIT add AND (DEBIT <> 0 OR GREDIT <> 0); a row whose amounts are all NULL is
    // not counted.
    QStringList moving;
    for (const QString& column : amounts)
        moving << QStringLiteral("%1 <> 0").arg(column);
    return statement + QStringLiteral(" AND (") + moving.join(QStringLiteral(" OR ")) + u')';
}

QString NextKeyStatement(const QString& keyColumn, const QString& dialect)
{
    if (dialect != dialect::Oracle)
        return QString();
    // OV_EVENT gives SELECT OV_EVENT_ID.NEXTVAL FROM DUAL; each run uses up a number, even if no
    // record is stored.
    return QStringLiteral("SELECT %1_ID.NEXTVAL FROM DUAL").arg(keyColumn);
}

}  // namespace zentra::erp::posting_sql
