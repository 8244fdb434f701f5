// The texts of embedded queries: declared tokens, values written into SQL, SYSDATE,
// dates per dialect and the numbering of parameter markers.

#include "storage/sql/emb_sql_text.h"

#include <gtest/gtest.h>

namespace zentra::emb_sql {
namespace {

// Feeds fixed strings to the text functions of embedded queries and compares the exact results, so
// no database or fixture is needed. Three of the tests are a table of cases run by one loop, which
// streams the input into a failure's message. The cases follow a query's text from its declaration
// line to the token, and from a token or marker to the value put in its place. Nothing is shared
// between tests, so they can run in any order.
TEST(EmbSqlText, DeclarationLinesAndTheirTokens)
{
    EXPECT_TRUE(IsDeclarationLine(QStringLiteral("ZENTRA_PARAM :CUST")));
    EXPECT_FALSE(IsDeclarationLine(QStringLiteral(" ZENTRA_PARAM :CUST")));  // only at the first character
    EXPECT_FALSE(IsDeclarationLine(QStringLiteral("zentra_param :CUST")));
    // Every blank goes, not only those at the ends.
    EXPECT_EQ(DeclaredToken(QStringLiteral("ZENTRA_PARAM  : CU ST ")), QStringLiteral(":CUST"));
    // The keyword alone declares no token. QString treats null and empty as equal, so the check
    // accepts either.
    EXPECT_EQ(DeclaredToken(QStringLiteral("ZENTRA_PARAM")), QString());
}

TEST(EmbSqlText, ValuesAreQuotedOrEscapedForWhereTheyStand)
{
    struct Case {
        const char* line;
        const char* token;
        const char* value;
        const char* expected;
    };
    // Outside a literal a number goes in bare, and other text in single quotes with its own single
    // quotes doubled. Inside a literal no quotes are added and only the kind that delimits it is
    // doubled.
    const Case cases[] = {
        {"WHERE ID = :CUST", ":CUST", "17", "WHERE ID = 17"},
        {"WHERE ID = :CUST", ":CUST", "-2.5", "WHERE ID = -2.5"},
        {"WHERE ID = :CUST OR P = :CUST", ":CUST", "1", "WHERE ID = 1 OR P = 1"},  // every occurrence
        {"WHERE N = :N", ":N", "x' OR '1'='1", "WHERE N = 'x'' OR ''1''=''1'"},    // never raw
        {"WHERE N = :N", ":N", "1; DROP TABLE T", "WHERE N = '1; DROP TABLE T'"},
        {"WHERE N LIKE '%:N%'", ":N", "O'Neil", "WHERE N LIKE '%O''Neil%'"},  // inside a literal
        {"WHERE N = \":N\"", ":N", "say \"hi\"", "WHERE N = \"say \"\"hi\"\"\""},
        {"WHERE N = 'it''s :N'", ":N", "7", "WHERE N = 'it''s 7'"},  // doubled quote keeps the literal open
        {"WHERE N = :N", ":N", ":N", "WHERE N = ':N'"},              // no rescanning
        {"WHERE N = :N", "", "5", "WHERE N = :N"},                   // empty token: nothing
        {"WHERE N = :n", ":N", "5", "WHERE N = :n"},                 // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituteValue(QString::fromUtf8(c.line), QString::fromUtf8(c.token), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.line << " / " << c.value;
}

TEST(EmbSqlText, SysDateIsTheDateValueInTheApplicationsNumberFormat)
{
    FormatSettings comma = FormatSettings::invariant();
    comma.decimalSeparator = u',';
    EXPECT_EQ(ReplaceSysDate(QStringLiteral("WHERE D > SYSDATE AND E < SYSDATE"), 0, comma),
              QStringLiteral("WHERE D > 0 AND E < 0"));
    // The comma from the settings reaches the SQL: 45000.5 is written as 45000,5.
    EXPECT_EQ(ReplaceSysDate(QStringLiteral("D = SYSDATE"), 45000.5, comma), QStringLiteral("D = 45000,5"));
    EXPECT_EQ(ReplaceSysDate(QStringLiteral("D = sysdate"), 1, comma), QStringLiteral("D = sysdate"));
}

TEST(EmbSqlText, DatesAreWrittenPerDialect)
{
    const FormatSettings fs = FormatSettings::invariant();  // dd/mm/yyyy
    struct Case {
        const char* value;
        const char* dialect;
        const char* parameter;  // the parameter's text
        const char* statement;  // written into the statement
    };
    // The day comes before the month, so 1/2/24 is 1 February 2024 and gives 2024/02/01. A value
    // that is no date, such as 31/02/2024, keeps its text and is only quoted as a literal.
    const Case cases[] = {
        {"17/05/2024", "MSSQLSERVER", "2024/05/17", "'2024/05/17'"},
        {"17/05/2024", "ORACLE", "2024-05-17", "TO_DATE('2024-05-17', 'YYYY-MM-DD')"},
        {"17/05/2024", "MSACCESS", "17/05/2024", "'17/05/2024'"},
        {"1/2/24", "MSSQLSERVER", "2024/02/01", "'2024/02/01'"},
        {"30/12/1899", "MSSQLSERVER", "30/12/1899", "'30/12/1899'"},  // day 0 is no date
        {"31/02/2024", "ORACLE", "31/02/2024", "'31/02/2024'"},       // not a date
        {"17", "MSSQLSERVER", "17", "'17'"},
        {"O'Neil", "ORACLE", "O'Neil", "'O''Neil'"},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromUtf8(c.value), dialect = QString::fromUtf8(c.dialect);
        EXPECT_EQ(DialectParameterValue(value, dialect, fs), QString::fromUtf8(c.parameter)) << c.value << c.dialect;
        EXPECT_EQ(StatementLiteral(value, dialect, fs), QString::fromUtf8(c.statement)) << c.value << c.dialect;
    }
}

// The count runs on across lines: :A on the second line becomes :P1A. When one line holds two
// markers, the second number is put into the first marker as well, so :A = :B ends as :P1P0A =
// :P1B. The colon in '10:30' stands in a literal and starts no marker.
TEST(EmbSqlText, MarkersAreNumberedOverTheWholeText)
{
    struct Case {
        QStringList lines;
        QStringList expected;
    };
    const Case cases[] = {
        {{":A = :B"}, {":P1P0A = :P1B"}},
        {{"WHERE A = :A", "AND B = :A"}, {"WHERE A = :P0A", "AND B = :P1A"}},
        {{"X = :A AND T = '10:30' AND Y = :B"}, {"X = :P1P0A AND T = '10:30' AND Y = :P1B"}},
        {{"SELECT 1"}, {"SELECT 1"}},
    };
    for (const Case& c : cases) {
        // The function edits its list in place, so a copy keeps the case intact for the message.
        QStringList lines = c.lines;
        NumberParameterMarkers(lines);
        EXPECT_EQ(lines, c.expected) << c.lines.join(u'|').toStdString();
    }
}

TEST(EmbSqlText, MarkersAreReplacedWholeAndOutsideLiterals)
{
    // A marker ends where its name ends: if :P1 matched the start of :P10, a stray 0 would follow
    // the value.
    EXPECT_EQ(ReplaceMarker(QStringLiteral("A = :P1 AND B = :P10"), QStringLiteral(":P1"), QStringLiteral("'x'")),
              QStringLiteral("A = 'x' AND B = :P10"));
    EXPECT_EQ(ReplaceMarker(QStringLiteral("A = ':P1' OR A = :P1"), QStringLiteral(":P1"), QStringLiteral("7")),
              QStringLiteral("A = ':P1' OR A = 7"));
}

}  // namespace
}  // namespace zentra::emb_sql
