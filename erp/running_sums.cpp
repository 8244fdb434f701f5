/*
 * Adds up one month's ledger rows of an account or a partner and returns the balance as a short
 * text. The two balance functions pick the schema's table and column names and hand them to
 * monthBalance, which runs a single SELECT over a range of days. The script functions turn their
 * text arguments into a month first; a month that cannot be read ends as an empty result, as a
 * month without rows does. A month whose rows cancel out gives "0" instead. The ledgers are only
 * read.
 */
#include "erp/running_sums.h"

#include "core/config/erp_switches.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_schema.h"
#include "erp/posting_sql.h"
#include "platform/db/dialect_column_names.h"
#include "script/builtin_args.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"

#include <QDate>

namespace zentra::erp {

namespace {

// Schema A needs an application with UseVudovud set; a session without an application falls to G.
Schema postingSchemaOf(TZThread& session)
{
    if (session.Application && session.Application->State<ErpSwitches>().UseVudovud)
        return Schema::A;
    return Schema::G;
}

// The month as a range of days, so the statement is the same in every dialect and the
// date column's index serves it.
bool monthRange(MonthOf m, const QString& dialect, QString& from, QString& to)
{
    // QDate rejects month 0 or 13 and also year 0, so the zero MonthOf that stands for unreadable
    // arguments stops here.
    const QDate first(m.year, m.month, 1);
    if (!first.isValid())
        return false;
    // Dates are counted in days from 30 December 1899: 1 January 1900 is day 2.
    const QDate epoch(1899, 12, 30);
    from = posting_sql::DateLiteral(double(epoch.daysTo(first)), dialect);
    // The upper bound is the first day of the next month and is excluded by the query, so rows
    // with a time on the month's last day still count.
    to = posting_sql::DateLiteral(double(epoch.daysTo(first.addMonths(1))), dialect);
    return !from.isEmpty();
}

// Σ plus columns − Σ minus columns of the rows of one key in one month.
QString monthBalance(TZThread& session, MonthOf month, const QString& table, const QString& keyColumn,
                     const QString& dateColumn, const QStringList& plus, const QStringList& minus, const QString& key)
{
    QString from, to;
    if (!monthRange(month, session.SqlFlavour, from, to))
        return {};
    // An aggregate without GROUP BY returns one row even when nothing matches, so the count is
    // what tells an empty month from a zero balance.
    QStringList items{QStringLiteral("COUNT(*) AS N")};
    // The plus columns come first, and a column's position alone decides its sign later on.
    const QStringList columns = plus + minus;
    for (int i = 0; i < columns.size(); ++i)
        items << QStringLiteral("SUM(%1) AS S%2").arg(columns[i]).arg(i);
    const QList<ServiceRow> rows =
        QueryRows(&session,
                  QStringLiteral("SELECT %1 FROM %2 WHERE (%3 = :K) AND (%4 >= %5) AND (%4 < %6)")
                      .arg(items.join(u", "), table, keyColumn, dateColumn, from, to),
                  {key});
    if (rows.isEmpty() || rows.front().value(QStringLiteral("N")).toLongLong() == 0)
        return {};
    Amount balance;
    for (int i = 0; i < columns.size(); ++i) {
        const Amount sum = Amount::FromText(rows.front().value(QStringLiteral("S%1").arg(i)));
        // With two plus and two minus columns, S0 and S1 are added and S2 and S3 subtracted: sums
        // of 100, 20, 30 and 10 give 80.
        balance = i < plus.size() ? balance + sum : balance - sum;
    }
    // The shortest text: no trailing zeros of the four decimals.
    QString text = balance.toText(4);
    // The loop stops at the decimal point, so zeros of the whole part survive: "70.5000" becomes
    // "70.5", and "80.0000" becomes "80." and then "80".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Both texts must be whole numbers, blanks around them allowed; if either fails, the month is 0 of
// year 0, which monthRange refuses.
MonthOf monthOf(const QString& month, const QString& year)
{
    bool monthOk = false, yearOk = false;
    MonthOf m{month.trimmed().toInt(&monthOk), year.trimmed().toInt(&yearOk)};
    return monthOk && yearOk ? m : MonthOf{};
}

}  // namespace

QString AccountMonthBalance(TZThread& session, MonthOf month, const QString& account)
{
    const PostingNames& n = NamesOf(postingSchemaOf(session));
    return monthBalance(session, month, n.accountLedger, QStringLiteral("ELINK"),
                        db::DialectColumnName(QStringLiteral("DATE"), session.SqlFlavour), {n.debit}, {n.credit},
                        account);
}

// Unlike the account ledger, this one takes its key and date columns from the schema's names.
QString PartnerMonthBalance(TZThread& session, MonthOf month, const QString& partner)
{
    const PostingNames& n = NamesOf(postingSchemaOf(session));
    return monthBalance(session, month, n.partnerLedger, n.partner, n.partnerDate, {n.debit, n.secondDebit},
                        {n.credit, n.secondCredit}, partner);
}

// The session is taken from each call, so one registration serves calls of different sessions. The
// function names hold G's table names, yet under schema A they read A's ledgers.
void RegisterRunningSums(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.functions().add(
        QStringLiteral("RunningSum_K_LOG"), Takes(Text, Text, Text).Returns(Text), [](FunctionCall& c) {
            c.result = AccountMonthBalance(CallSession(c), monthOf(c.args.at(0), c.args.at(1)), c.args.at(2));
        });
    engine.functions().add(
        QStringLiteral("RunningSum_K_SYNAL"), Takes(Text, Text, Text).Returns(Text), [](FunctionCall& c) {
            c.result = PartnerMonthBalance(CallSession(c), monthOf(c.args.at(0), c.args.at(1)), c.args.at(2));
        });
}

}  // namespace zentra::erp
