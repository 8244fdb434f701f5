// The posting engine's frame without a database: fixed-point amounts with half-even
// rounding, the netting of a leg, the article line text, the currency factor's goldens,
// the statements per dialect, the numbered messages and which handler takes which table.

#include "erp/account_legs.h"
#include "erp/event_header_posting.h"
#include "erp/fixed_point.h"
#include "erp/posting_engine.h"
#include "erp/posting_messages.h"
#include "erp/posting_sql.h"
#include "platform/base/day_number.h"
#include "platform/db/dialect_column_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentra::erp {
namespace {

TEST(FixedPoint, ValuesAreHeldAsTenThousandthsRoundedHalfToEven)
{
    struct Case {
        double value;
        qint64 units;
    } const cases[] = {
        {100.0, 1000000},     {99.99, 999900},      {0.00005, 0},      {0.00015, 2},
        {100.00005, 1000000}, {100.00015, 1000002}, {-0.00005, 0},     {-2.00015, -20002},
        {1.23456, 12346},     {340.75, 3407500},    {0.1 + 0.2, 3000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amount::FromDouble(c.value).units(), c.units) << c.value;
}

TEST(FixedPoint, TextsParseExactlyAndRoundToACurrencysDecimals)
{
    bool ok = false;
    // Digits past the fourth decimal are rounded, not refused: the text is 1000000.5 units, goes
    // to the even 1000000, and ok stays true.
    EXPECT_EQ(Amount::FromText(QStringLiteral("100.00005"), &ok).units(), 1000000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Amount::FromText(QStringLiteral("12.5")).units(), 125000);
    // Text that is no number gives zero, the same amount as a real "0", so only ok tells them
    // apart. Empty text counts as a failure too.
    EXPECT_EQ(Amount::FromText(QStringLiteral("<error>"), &ok).units(), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Amount::FromText(QString(), &ok).units(), 0);
    EXPECT_FALSE(ok);

    // Rounding to fewer decimals also sends ties to the even digit: 0.125 is 12.5 hundredths and
    // gives 0.12, 0.135 is 13.5 and gives 0.14. "1.23456" is already rounded to 12346 units when
    // parsed, so four decimals print 1.2346.
    struct Case {
        const char* text;
        int decimals;
        const char* rounded;
    } const cases[] = {
        {"0.125", 2, "0.12"}, {"0.135", 2, "0.14"}, {"-0.125", 2, "-0.12"},   {"2.5", 0, "2"},
        {"3.5", 0, "4"},      {"70", 2, "70.00"},   {"1.23456", 4, "1.2346"}, {"0.005", 2, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amount::FromText(QString::fromLatin1(c.text)).toText(c.decimals), QString::fromLatin1(c.rounded))
            << c.text;
    EXPECT_EQ(PatternDecimals(QStringLiteral("%12.2f")), 2);
    EXPECT_EQ(PatternDecimals(QStringLiteral("%12.0f")), 0);
    // A pattern without a precision counts as no decimals, unlike printf, which would print six.
    EXPECT_EQ(PatternDecimals(QStringLiteral("%12f")), 0);
}

TEST(FixedPoint, ConversionByAFactorRoundsHalfToEven)
{
    // The factor is in ten-thousandths as well, so 12500 means 1.25 and 10000 would leave the
    // amount unchanged.
    EXPECT_EQ(Amount::FromText(QStringLiteral("100")).convertedBy(12500).toText(2), QStringLiteral("125.00"));
    EXPECT_EQ(Amount::FromUnits(1).convertedBy(5000).units(), 0);  // half a unit: to even
    EXPECT_EQ(Amount::FromUnits(3).convertedBy(5000).units(), 2);
    // Plain integer division would cut -1.5 to -1, and rounding ties away from zero would turn
    // -2.5 into -3. Both quotients must be -2.
    EXPECT_EQ(DivideHalfEven(-15, 10), -2);
    EXPECT_EQ(DivideHalfEven(-25, 10), -2);
    // 1e300 has no 64-bit unit count, and converting such a double to an integer is undefined in
    // C++, so it has to raise.
    EXPECT_ANY_THROW(Amount::FromDouble(1e300));
}

TEST(FixedPoint, SumsBeyondSixtyFourBitsRaiseRatherThanWrap)
{
    const Amount most = Amount::FromUnits(std::numeric_limits<qint64>::max());
    const Amount least = Amount::FromUnits(std::numeric_limits<qint64>::min());
    EXPECT_ANY_THROW(most + Amount::FromUnits(1));
    EXPECT_ANY_THROW(least - Amount::FromUnits(1));
    Amount total = most;
    EXPECT_ANY_THROW(total += most);
    EXPECT_EQ(total, most);  // a refused sum leaves the total as it was
    // A factor of 20000 doubles the amount, which no longer fits 64 bits.
    EXPECT_ANY_THROW(most.convertedBy(20000));
    // The smallest value has no positive counterpart in 64 bits, so its text cannot be made by
    // simply negating the units first.
    EXPECT_EQ(least.toText(4), QStringLiteral("-922337203685477.5808"));
}

// The smaller side is taken from the larger and the other side becomes zero, so a leg never
// carries both. The factor is in ten-thousandths: 100 against 0 at 12500 gives a debit of 125.00,
// and a credit of 1 at 3407500 gives 340.75. Equal sides leave zero on both.
TEST(AccountLegs, ALegNetsItsAmountsIntoOneSide)
{
    struct Case {
        const char *debit, *credit;
        qint64 factor;
        const char *netDebit, *netCredit;
    } const cases[] = {
        {"100", "30", 10000, "70.00", "0.00"}, {"30", "100", 10000, "0.00", "70.00"},
        {"50", "50", 10000, "0.00", "0.00"},   {"100", "0", 12500, "125.00", "0.00"},
        {"0", "1", 3407500, "0.00", "340.75"},
    };
    for (const Case& c : cases) {
        const NettedAmounts net = NetLegAmounts(Amount::FromText(QString::fromLatin1(c.debit)),
                                                Amount::FromText(QString::fromLatin1(c.credit)), c.factor);
        EXPECT_EQ(net.debit.toText(2), QString::fromLatin1(c.netDebit)) << c.debit << " / " << c.credit;
        EXPECT_EQ(net.credit.toText(2), QString::fromLatin1(c.netCredit)) << c.debit << " / " << c.credit;
    }
}

// The key is padded with spaces to fifteen characters, then a dash and the line number follow
// unpadded. "123" gets twelve spaces, and a fifteen-digit key gets none.
TEST(AccountLegs, TheArticleLineTextRightAlignsTheEventKey)
{
    EXPECT_EQ(ArticleLineText(QStringLiteral("123"), QStringLiteral("2")), QString(12, u' ') + QStringLiteral("123-2"));
    EXPECT_EQ(ArticleLineText(QStringLiteral("123456789012345"), QStringLiteral("1")),
              QStringLiteral("123456789012345-1"));
}

// The key takes the right end of a nine-character pattern, so "123" replaces the last three zeros
// and an empty key leaves the pattern whole. A nine-digit key covers the prefix as well, and a
// tenth digit has no place and raises.
TEST(EventHeader, TheDocumentNumberKeepsTheLeadingZerosOfItsPattern)
{
    EXPECT_EQ(DocumentNumberText(QStringLiteral("123")), QStringLiteral("ΠAP000123"));
    EXPECT_EQ(DocumentNumberText(QString()), QStringLiteral("ΠAP000000"));
    EXPECT_EQ(DocumentNumberText(QStringLiteral("123456789")), QStringLiteral("123456789"));
    EXPECT_ANY_THROW(DocumentNumberText(QStringLiteral("1234567890")));
}

TEST(PostingSql, StatementsFollowTheDialect)
{
    // Day and month differ and are both below 13, so a literal that swapped them would show up in
    // the comparison.
    const double day = daynum::fromDate(QDate(2024, 3, 5));
    // The dialects differ in more than the date: SQL Server's alias stands in front of the
    // expression, and Access uses IIf where the others use CASE. Only Oracle draws the next key
    // from a sequence, named after the table with _ID added; an empty nextKey means the dialect
    // has no such statement.
    struct Case {
        const char* dialect;
        const char* date;
        const char* difference;
        const char* dateColumn;
        const char* nextKey;
    } const cases[] = {
        {"MSACCESS", "CDATE('05/03/2024')", "IIf(X>P, X-P, P-X) AS D", "DATE", ""},
        {"MSSQLSERVER", "'2024/03/05'", "D = CASE WHEN X>P THEN X-P ELSE P-X END", "DATE", ""},
        {"ORACLE", "TO_DATE('2024/03/05','yyyy/mm/dd')", "CASE WHEN X>P THEN X-P ELSE P-X END D", "DATE_ORCL",
         "SELECT K_LOG_ID.NEXTVAL FROM DUAL"},
    };
    for (const Case& c : cases) {
        const QString dialect = QString::fromLatin1(c.dialect);
        EXPECT_EQ(posting_sql::DateLiteral(day, dialect), QString::fromLatin1(c.date)) << c.dialect;
        EXPECT_EQ(
            posting_sql::AbsoluteDifference(QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("D"), dialect),
            QString::fromLatin1(c.difference))
            << c.dialect;
        EXPECT_EQ(db::DialectColumnName(QStringLiteral("DATE"), dialect), QString::fromLatin1(c.dateColumn))
            << c.dialect;
        EXPECT_EQ(posting_sql::NextKeyStatement(QStringLiteral("K_LOG"), dialect), QString::fromLatin1(c.nextKey))
            << c.dialect;
    }
    // DATE, NUMBER and LEVEL are reserved words in Oracle and get a suffix there, while TOTAL is
    // not and stays. The match is case-sensitive, so "Level" is left alone, and SQLite keeps even
    // the upper-case name.
    EXPECT_EQ(db::DialectColumnName(QStringLiteral("NUMBER"), QStringLiteral("ORACLE")), QStringLiteral("NUMBER_ORCL"));
    EXPECT_EQ(db::DialectColumnName(QStringLiteral("TOTAL"), QStringLiteral("ORACLE")), QStringLiteral("TOTAL"));
    EXPECT_EQ(db::DialectColumnName(QStringLiteral("LEVEL"), QStringLiteral("ORACLE")), QStringLiteral("LEVEL_ORCL"));
    EXPECT_EQ(db::DialectColumnName(QStringLiteral("Level"), QStringLiteral("ORACLE")), QStringLiteral("Level"));
    EXPECT_EQ(db::DialectColumnName(QStringLiteral("LEVEL"), QStringLiteral("SQLITE")), QStringLiteral("LEVEL"));
    // Each sum is aliased to its own column's name, so a reader of the result uses the schema's
    // usual names. The event key stays a :KEY parameter and is not written into the text.
    EXPECT_EQ(posting_sql::EntryTotals(NamesOf(Schema::G)),
              QStringLiteral("SELECT Sum(K_LOG.X) AS X, Sum(K_LOG.P) AS P FROM K_LOG WHERE (K_LOG.EVENT = :KEY)"));
    EXPECT_EQ(posting_sql::EntryTotals(NamesOf(Schema::A)),
              QStringLiteral("SELECT Sum(OV_K_ACCOUNT.DEBIT) AS DEBIT, Sum(OV_K_ACCOUNT.GREDIT) AS GREDIT "
                             "FROM OV_K_ACCOUNT WHERE (OV_K_ACCOUNT.OV_EVENT = :KEY)"));
    EXPECT_EQ(posting_sql::DeleteEventRows(QStringLiteral("OV_K_GOOD"), QStringLiteral("OV_EVENT")),
              QStringLiteral("DELETE FROM OV_K_GOOD WHERE (OV_EVENT = :KEY)"));
}

// Texts are compared whole, including spaces and punctuation. The same number may read differently
// in the two schemas, as 1013 and 1234 do, and an unlisted number such as 1999 gives an empty text
// in both.
TEST(PostingMessages, NumberedMessagesKeepTheirTextsPerSchema)
{
    struct Case {
        int number;
        const char *g, *a;
    } const cases[] = {
        {1012, "(1012) Δεν υπάρχει Τύπος Γεγονότος !", "(1012) Δεν υπάρχει Τύπος Γεγονότος !"},
        {1013, "(1013) Δεν υπάρχει Τύπος Γεγονότος !", "(1013) There is no Event Type !"},
        {1016, "(1016) Ο Λογαριασμός δεν βρέθηκε !", "(1016) Ο Λογαριασμός δεν βρέθηκε !"},
        {1026, "Δεν Βρέθηκε ο Λογαριασμός (1026)", "Δεν Βρέθηκε ο Λογαριασμός (1026)"},
        {1234, "Δεν βρέθηκε το Αγαθό : TransferKE_EIDToGenLog", "Product not Fount : (1234) "},
        {1999, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PostingMessage(c.number, Schema::G), QString::fromUtf8(c.g)) << c.number;
        EXPECT_EQ(PostingMessage(c.number, Schema::A), QString::fromUtf8(c.a)) << c.number;
    }
    // This text comes back with its placeholder still open, and the caller fills in the goods code
    // with arg.
    EXPECT_EQ(PostingMessage(1201, Schema::G).arg(QStringLiteral("X1")),
              QStringLiteral("(1201) Δέν υπάρχει Αγαθό (X1) !"));
    EXPECT_EQ(UnbalancedEntryMessage(Schema::G), QStringLiteral("Το Λογιστικό Αρθρο δεν είναι ισοζυγισμένο !"));
    EXPECT_EQ(UnbalancedEntryMessage(Schema::A), QStringLiteral("Account Record is not balanced !"));
    EXPECT_EQ(MissingPartnerAccountMessage(Schema::A, QStringLiteral("Beta"), false),
              QStringLiteral("Business Partner Beta misses Connected Account !!"));
}

// A handler is found only when schema, code and table name all agree. The other schema's name, a
// lower-case spelling and a longer name with the same beginning are each turned down. A code can
// also be known for one table and not another: 2004 takes OV_KE_ACCOUNT but not CUSTOMERS.
TEST(PostingEngine, HandlersAreFoundByCodeAndTheSchemasExactTableName)
{
    struct Case {
        Schema schema;
        int code;
        const char* table;
        bool handled;
    } const cases[] = {
        {Schema::A, 2005, "OV_EVENT", true},      {Schema::G, 2005, "EVENT", true},
        {Schema::G, 2005, "OV_EVENT", false},     {Schema::A, 2005, "ov_event", false},
        {Schema::A, 3013, "OV_EVENT", true},      {Schema::A, 3013, "OV_EVENT_CUR", false},
        {Schema::A, 2004, "OV_KE_ACCOUNT", true}, {Schema::A, 2004, "CUSTOMERS", false},
        {Schema::A, 4001, "OV_EVENT", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasPostingHandler(c.schema, c.code, QString::fromLatin1(c.table)), c.handled)
            << SchemaName(c.schema) << ' ' << c.code << ' ' << c.table;
}

}  // namespace
}  // namespace zentra::erp
