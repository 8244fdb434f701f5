// The statements of the metric events as each dialect runs them, against the goldens in
// metric_statements.golden: the four listings, the value row and the chart's series, with
// every request value behind a mark. ZENTRA_WRITE_GOLDEN=1 rewrites the file for review.

#include "platform/base/day_number.h"
#include "reports/metrics/metric_queries.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_rewrite.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Builds one text for one dialect: for each statement a heading, its lines after the dialect's
// rewrite, and the bound values in their order. Comparing that text with the golden catches a
// changed statement, a changed rewrite and values bound in another order.
QString render(const QString& dialect)
{
    // Texts a hostile request could bring: none of them may reach a statement's text.
    const QString user = QStringLiteral("1) OR (1=1");
    const QString table = QStringLiteral("CUSTOMER' --");
    const QString record = QStringLiteral("7; DROP TABLE OV_METRIC");
    const struct {
        const char* name;
        MetricStatement statement;
    } statements[] = {
        {"PERSONAL_MODE", MetricDataStatement(dialect, MetricDataMode::Personal, user, table, record, "3")},
        {"ALL_MODE", MetricDataStatement(dialect, MetricDataMode::All, user, table, record, "3")},
        {"ENTITY_MODE", MetricDataStatement(dialect, MetricDataMode::Entity, user, table, record, "3")},
        {"ANALYTIC_MODE", MetricDataStatement(dialect, MetricDataMode::Analytic, user, table, record, "3")},
        {"value row", MetricValueRowStatement("12")},
        {"graph head", MetricGraphHeadStatement("3")},
        {"graph series", MetricSeriesStatement("3", "2025/12/01", "2026/12/08")},
        {"graph comparison", MetricComparisonStatement("3", "2025/12/01", "2026/12/08", "2", record, "")},
        {"graph comparison of an external record",
         MetricComparisonStatement("3", "2025/12/01", "2026/12/08", "2", record, "5")},
        {"graph external record", MetricExternalStatement("3", "2025/12/01", "2026/12/08", "5")},
    };
    QString out;
    for (const auto& s : statements) {
        out += QStringLiteral("== %1 (%2)\n").arg(QLatin1String(s.name), dialect);
        for (const QString& line : sql::RewriteForOpen(dialect, s.statement.lines, true))
            out += line + u'\n';
        // The request texts above may appear here, after the mark for bound values. One that
        // slipped into a statement's own lines would show up as a line that differs from the
        // golden.
        out += QStringLiteral("-- bound: ") + s.statement.values.join(QStringLiteral(" | ")) + u'\n';
    }
    return out;
}

TEST(MetricStatements, EachDialectRunsTheGoldenTextWithTheRequestsValuesBound)
{
    QString all;
    // The three texts are joined in this order, so a new or moved dialect changes the golden file
    // as well.
    for (const QString& dialect : {dialect::MsAccess, dialect::MsSqlServer, dialect::Oracle})
        all += render(dialect);
    QFile golden(QStringLiteral(ZENTRA_METRICS_GOLDEN));
    // Any value of the variable counts, "0" or an empty one included. The run then returns before
    // the comparison, so it tests only that the file can be opened for writing.
    if (qEnvironmentVariableIsSet("ZENTRA_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(all.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << ZENTRA_METRICS_GOLDEN;
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(u'\n');
    const QStringList actual = all.split(u'\n');
    // Runs to the end of the longer text. value(i) gives an empty string past the end of the
    // shorter one, so a missing or surplus line is compared instead of read out of range. The
    // first difference ends the test, since one inserted line shifts all that follow.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

TEST(MetricStatements, OnlyTheFourModeWordsNameAMode)
{
    EXPECT_EQ(MetricDataModeOf("PERSONAL_MODE"), MetricDataMode::Personal);
    EXPECT_EQ(MetricDataModeOf("ALL_MODE"), MetricDataMode::All);
    EXPECT_EQ(MetricDataModeOf("ENTITY_MODE"), MetricDataMode::Entity);
    EXPECT_EQ(MetricDataModeOf("ANALYTIC_MODE"), MetricDataMode::Analytic);
    // The match is exact: another case, a trailing blank or a shortened word names no mode.
    for (const char* other : {"", "personal_mode", "ALL_MODE ", "ALL"})
        EXPECT_FALSE(MetricDataModeOf(other)) << other;
}

}  // namespace
}  // namespace zentra
