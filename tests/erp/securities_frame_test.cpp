// Where a security stands is read by one grouped statement, whose text each SQL dialect
// writes its own way, in both schemas; what a security's count and a budget line's
// planned series come to, without a database.

#include "erp/goods_serial_numbers.h"
#include "erp/planned_securities.h"
#include "erp/security_records.h"
#include "platform/base/day_number.h"
#include "storage/sql/sql_dialect.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::erp {
namespace {

// The statement is compared whole, so a moved line break or a lost space fails as surely as a
// wrong column. Both columns come from the same two sums: the first takes the smaller total from
// the larger and so is never negative, and the second tells the side, 1 when debits exceed credits
// and 2 otherwise. Equal totals therefore give 0 on side 2.
TEST(SecurityAccountStatement, EachDialectAndSchemaWritesItsOwnText)
{
    struct Case {
        Schema schema;
        QString dialect;
        QStringList lines;
    };
    // Oracle filters on the DATE_ORCL column where the other two dialects use DATE, so the literal
    // and the column name have to change together.
    const QString oracleDate = QStringLiteral("TO_DATE('2026/03/01','yyyy/mm/dd')");
    // Neighbouring literals without a comma between them form one expected line; a comma added
    // there would put a line break into the expected text. In each case the day itself is included
    // (<=) while event 42 is left out (<).
    const Case cases[] = {
        {Schema::A,
         dialect::Oracle,
         {"SELECT OV_SECUR.OV_SECUR, CASE WHEN Sum(OV_K_SECUR.ACCOUNT_DEBIT) > Sum(OV_K_SECUR.ACCOUNT_GREDIT) THEN",
          "(Sum(OV_K_SECUR.ACCOUNT_DEBIT)-Sum(OV_K_SECUR.ACCOUNT_GREDIT)) ELSE",
          "(Sum(OV_K_SECUR.ACCOUNT_GREDIT)-Sum(OV_K_SECUR.ACCOUNT_DEBIT)) END OV_ACCOUNT,",
          "CASE WHEN SUM(OV_K_SECUR.ACCOUNT_DEBIT) > Sum(OV_K_SECUR.ACCOUNT_GREDIT) THEN 1 ELSE 2 END DEBIT_P",
          "FROM OV_K_SECUR, OV_SECUR", "WHERE (OV_SECUR.OV_SECUR = OV_K_SECUR.OV_SECUR) AND",
          "(OV_K_SECUR.DATE_ORCL <= (" + oracleDate + ")) AND (OV_K_SECUR.OV_SECUR =17) AND (OV_K_SECUR.OV_EVENT <42)",
          "GROUP BY OV_SECUR.OV_SECUR"}},
        {Schema::A,
         dialect::MsSqlServer,
         {"SELECT OV_SECUR.OV_SECUR, OV_ACCOUNT = CASE WHEN Sum(OV_K_SECUR.ACCOUNT_DEBIT) > "
          "Sum(OV_K_SECUR.ACCOUNT_GREDIT) THEN",
          "(Sum(OV_K_SECUR.ACCOUNT_DEBIT)-Sum(OV_K_SECUR.ACCOUNT_GREDIT)) ELSE",
          "(Sum(OV_K_SECUR.ACCOUNT_GREDIT)-Sum(OV_K_SECUR.ACCOUNT_DEBIT)) END,",
          "DEBIT_P = CASE WHEN SUM(OV_K_SECUR.ACCOUNT_DEBIT) > Sum(OV_K_SECUR.ACCOUNT_GREDIT) THEN 1 ELSE 2 END",
          "FROM OV_K_SECUR, OV_SECUR", "WHERE (OV_SECUR.OV_SECUR = OV_K_SECUR.OV_SECUR) AND",
          "(OV_K_SECUR.DATE <= (\"2026/03/01\")) AND (OV_K_SECUR.OV_SECUR =17) AND (OV_K_SECUR.OV_EVENT <42)",
          "GROUP BY OV_SECUR.OV_SECUR"}},
        {Schema::A,
         dialect::MsAccess,
         {"SELECT OV_SECUR.OV_SECUR, IIf(Sum([OV_K_SECUR].[ACCOUNT_DEBIT])>Sum([OV_K_SECUR].[ACCOUNT_GREDIT]),",
          "Sum([OV_K_SECUR].[ACCOUNT_DEBIT])-Sum([OV_K_SECUR].[ACCOUNT_GREDIT]),",
          "Sum([OV_K_SECUR].[ACCOUNT_GREDIT])-Sum([OV_K_SECUR].[ACCOUNT_DEBIT])) AS OV_ACCOUNT,",
          "IIf(Sum([OV_K_SECUR].[ACCOUNT_DEBIT])>Sum([OV_K_SECUR].[ACCOUNT_GREDIT]),", "1,", "2) AS DEBIT_P",
          "FROM OV_SECUR INNER JOIN OV_K_SECUR ON OV_SECUR.OV_SECUR = OV_K_SECUR.OV_SECUR",
          "WHERE (OV_K_SECUR.DATE <= CDATE(\"01/03/2026\")) AND (OV_K_SECUR.OV_SECUR =17) AND (OV_K_SECUR.OV_EVENT "
          "<42)",
          "GROUP BY OV_SECUR.OV_SECUR"}},
        {Schema::G,
         dialect::Oracle,
         {"SELECT AXI.AXI, CASE WHEN Sum(K_AXI.LOGX) > Sum(K_AXI.LOGP) THEN", "(Sum(K_AXI.LOGX)-Sum(K_AXI.LOGP)) ELSE",
          "(Sum(K_AXI.LOGP)-Sum(K_AXI.LOGX)) END LOG,",
          "CASE WHEN SUM(K_AXI.LOGX) > Sum(K_AXI.LOGP) THEN 1 ELSE 2 END XP", "FROM K_AXI, AXI",
          "WHERE (AXI.AXI = K_AXI.AXI) AND",
          "(K_AXI.DATE_ORCL <= (" + oracleDate + ")) AND (K_AXI.AXI =17) AND (K_AXI.EVENT <42)", "GROUP BY AXI.AXI"}},
        {Schema::G,
         dialect::MsSqlServer,
         {"SELECT AXI.AXI, LOG = CASE WHEN Sum(K_AXI.LOGX) > Sum(K_AXI.LOGP) THEN",
          "(Sum(K_AXI.LOGX)-Sum(K_AXI.LOGP)) ELSE", "(Sum(K_AXI.LOGP)-Sum(K_AXI.LOGX)) END,",
          "XP = CASE WHEN SUM(K_AXI.LOGX) > Sum(K_AXI.LOGP) THEN 1 ELSE 2 END", "FROM K_AXI, AXI",
          "WHERE (AXI.AXI = K_AXI.AXI) AND",
          "(K_AXI.DATE <= (\"2026/03/01\")) AND (K_AXI.AXI =17) AND (K_AXI.EVENT <42)", "GROUP BY AXI.AXI"}},
        {Schema::G,
         dialect::MsAccess,
         {"SELECT AXI.AXI, IIf(Sum([K_AXI].[LOGX])>Sum([K_AXI].[LOGP]),", "Sum([K_AXI].[LOGX])-Sum([K_AXI].[LOGP]),",
          "Sum([K_AXI].[LOGP])-Sum([K_AXI].[LOGX])) AS LOG,", "IIf(Sum([K_AXI].[LOGX])>Sum([K_AXI].[LOGP]),", "1,",
          "2) AS XP", "FROM AXI INNER JOIN K_AXI ON AXI.AXI = K_AXI.AXI",
          "WHERE (K_AXI.DATE <= CDATE(\"01/03/2026\")) AND (K_AXI.AXI =17) AND (K_AXI.EVENT <42)", "GROUP BY AXI.AXI"}},
    };
    // Day and month differ here so that a swapped order shows: Access must get 01/03/2026, the
    // other two 2026/03/01.
    const double day = daynum::fromDate(QDate(2026, 3, 1));
    for (const Case& c : cases)
        EXPECT_EQ(SecurityAccountStatement(NamesOf(c.schema), c.dialect, 17, day, 42).join(u'\n'), c.lines.join(u'\n'))
            << SchemaName(c.schema) << ' ' << qPrintable(c.dialect);
}

// What remains is the face less the covered amounts, and a remainder under a cent counts as
// nothing. With a face of 100, 60 + 39.995 leaves 0.005, which becomes 0 with status 3, while 60 +
// 39.98 leaves 0.02 and keeps status 2. Covering 120 gives 0, not -20.
TEST(SecurityCount, RemainingBelowOneCentSettlesTheSecurity)
{
    struct Case {
        const char* face;
        QStringList covered;
        const char* remaining;
        const char* status;
    } const cases[] = {
        {"100", {"60", "39.995"}, "0.0000", "3"},  // half a cent short: settled
        {"100", {"60", "39.98"}, "0.0200", "2"},   // two cents short: still open
        {"100", {"70", "50"}, "0.0000", "3"},      // covered beyond its face
        {"100", {}, "100.0000", "2"},
    };
    // Each scan starts at status 2, so a 3 in the result can only come from the count itself.
    for (const auto& c : cases) {
        SecurityScan scan;
        scan.status = QStringLiteral("2");
        for (const QString& amount : c.covered)
            scan.covered += Amount::FromText(amount);
        const SecurityCount count = CountSecurity(scan, Amount::FromText(QLatin1String(c.face)));
        // Four decimals are compared so that an unsettled half cent would show as 0.0050 and not
        // vanish in rounding.
        EXPECT_EQ(count.remaining.toText(4), QLatin1String(c.remaining))
            << c.face << ' ' << qPrintable(c.covered.join(u'+'));
        EXPECT_EQ(count.status, QLatin1String(c.status)) << qPrintable(c.covered.join(u'+'));
    }
}

// Dates run from the first in steps of the period, and the last date itself still counts. From 1
// March by 30 days comes 31 March; the next, 30 April, lies past 15 April and is dropped. Period 0
// ignores both ends and gives the single date alone.
TEST(PlannedMaturities, ASeriesRunsEveryPeriodUntilItsLastDate)
{
    const auto day = [](int month, int dayOfMonth) { return daynum::fromDate(QDate(2026, month, dayOfMonth)); };
    // A first date of 0 means none was given: the result must be empty, not a series counted up
    // from day zero.
    struct Case {
        const char* name;
        int period;
        double first, last, single;
        QList<double> maturities;
    } const cases[] = {
        {"every 30 days", 30, day(3, 1), day(4, 15), 0, {day(3, 1), day(3, 31)}},
        {"a last date on the day", 30, day(3, 1), day(3, 31), 0, {day(3, 1), day(3, 31)}},
        {"one date", 30, day(3, 1), day(3, 1), 0, {day(3, 1)}},
        {"no period: one on its own date", 0, day(3, 1), day(4, 15), day(5, 2), {day(5, 2)}},
        {"first after last", 30, day(4, 15), day(3, 1), 0, {}},
        {"no first date", 30, 0, day(3, 1), 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlannedMaturities(c.period, c.first, c.last, c.single), c.maturities) << c.name;
}

// A negative step moves away from the last date and would never pass it, so it must throw instead
// of looping.
TEST(PlannedMaturities, ASeriesThatNeverEndsIsRefused)
{
    const double first = daynum::fromDate(QDate(2026, 1, 1));
    EXPECT_THROW(PlannedMaturities(-30, first, first + 90, 0), std::exception) << "a negative period";
    // Both ends count, so a daily series to first + cap + 5 would hold cap + 6 dates.
    EXPECT_THROW(PlannedMaturities(1, first, first + kMaxPlannedSecurities + 5, 0), std::exception)
        << "more than the cap";
    // The largest series allowed: a last date of first + cap - 1 gives exactly the cap, so the
    // limit itself must not throw.
    EXPECT_EQ(PlannedMaturities(1, first, first + kMaxPlannedSecurities - 1, 0).size(), kMaxPlannedSecurities);
}

// The text is split at commas, and reading stops at the first empty item, whatever follows it.
TEST(SerialNumberItems, AtMostTwentyEndingAtTheFirstEmptyItem)
{
    QStringList many;
    // The count has to stay above kMaxSerialNumbers, or the cut is no longer tested.
    for (int i = 1; i <= 25; ++i)
        many << QString::number(i);
    EXPECT_EQ(SerialNumberItems(many.join(u',')), many.mid(0, kMaxSerialNumbers));
    // The empty item comes first here, so A is never reached.
    EXPECT_EQ(SerialNumberItems(QStringLiteral(",A")), QStringList());
    // Items are not trimmed: the blank after the comma stays part of the second number.
    EXPECT_EQ(SerialNumberItems(QStringLiteral("A, B")), (QStringList{"A", " B"}));
}

}  // namespace
}  // namespace zentra::erp
