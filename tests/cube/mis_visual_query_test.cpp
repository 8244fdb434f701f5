// The MIS designer's visual query over a small schema: what the full and the published
// views offer, the SQL a query makes (joins through the referring column, conditions,
// parameters) and its translation from descriptions to schema names, where two tables
// giving their keys the same description must still be told apart.

#include "cube/mis_query_page.h"
#include "cube/mis_visual_query.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/schema/schema_build.h"
#include "storage/schema/schema_model.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zentra::cube {
namespace {

// Countries and their clients published with descriptions (both keys described "Key"); the
// client's city is not published, nor is the table of secrets.
class MisSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSchemaBuilder builder(schema, report, [](const QString&) {});
        builder.BeginTable({"COUNTRY", "Countries", "COUNTRY", true}, SysList::Sys);
        builder.AddField({"Key", "COUNTRY", 0, ftype::AutoInc, true});
        builder.AddField({"Country name", "NAME", 40, ftype::String, true});
        builder.AddIndex({"COUNTRY_KEY", {}, "COUNTRY", "Asc;Un"});
        builder.EndTable();
        builder.BeginTable({"CUSTOMER", "Clients", "CUSTOMER", true}, SysList::Sys);
        builder.AddField({"Key", "CUSTOMER", 0, ftype::AutoInc, true});
        builder.AddField({"Name", "NAME", 60, ftype::String, true});
        builder.AddField({"City", "CITY", 40, ftype::String, false});
        builder.AddField({"Country", "COUNTRY", 0, ftype::Integer, true, false, {}, "COUNTRY"});
        builder.AddField({"Since", "SINCE", 0, ftype::Date, true});
        builder.AddIndex({"CUSTOMER_KEY", {}, "CUSTOMER", "Asc;Un"});
        builder.EndTable();
        builder.BeginTable({"SECRET", "Secrets", "SECRET", false}, SysList::Sys);
        builder.AddField({"Key", "SECRET", 0, ftype::AutoInc, true});
        builder.AddIndex({"SECRET_KEY", {}, "SECRET", "Asc;Un"});
        builder.EndTable();
        builder.Finish();
        schema.ResolveKeys(QStringList{});
    }

    TRdb schema;
    QStringList report;
};

TEST_F(MisSchema, TheFullSchemaShowsEveryNameThePublishedViewOnlyPublishedDescriptions)
{
    const MisSchemaView full(&schema, true);
    const MisSchemaView published(&schema, false);
    EXPECT_EQ(full.Tables(), (QStringList{"COUNTRY", "CUSTOMER", "SECRET"}));
    EXPECT_EQ(published.Tables(), (QStringList{"Countries", "Clients"}));
    EXPECT_EQ(full.Columns("CUSTOMER"), (QStringList{"CUSTOMER", "NAME", "CITY", "COUNTRY", "SINCE"}));
    EXPECT_EQ(published.Columns("Clients"), (QStringList{"Key", "Name", "Country", "Since"}));
    // A name of the other view is not seen.
    EXPECT_TRUE(published.Columns("CUSTOMER").isEmpty());
    EXPECT_EQ(published.ColumnOf("Clients", "City"), nullptr);
    EXPECT_EQ(published.TableOf("Secrets"), nullptr);
    // Joined through the column that refers to the other table, asked either way round.
    EXPECT_EQ(full.JoinCondition("COUNTRY", "CUSTOMER"), "[CUSTOMER].[COUNTRY] = [COUNTRY].[COUNTRY]");
    EXPECT_EQ(published.JoinCondition("Clients", "Countries"), "[Clients].[Country] = [Countries].[Key]");
    EXPECT_EQ(full.JoinCondition("SECRET", "CUSTOMER"), "");
}

TEST_F(MisSchema, APublishedQueryRunsUnderSchemaNamesWithItsParameterBound)
{
    const MisSchemaView view(&schema, false);
    VisualQuery query;
    query.tables = {"Clients", "Countries"};
    query.columns = {{"Clients", "Name", ""}, {"Countries", "Country name", "= [@LAND]"}, {"Clients", "Key", "> 1"}};
    const QString designed = DesignedSql(query, view);
    EXPECT_EQ(designed.toStdString(), "SELECT [Clients].[Name], [Countries].[Country name], [Clients].[Key]\n"
                                      "FROM [Clients]\n"
                                      "INNER JOIN [Countries] ON [Clients].[Country] = [Countries].[Key]\n"
                                      "WHERE [Countries].[Country name] = [@LAND] AND [Clients].[Key] > 1");
    const TranslatedSql final = TranslateDesignSql(designed, query, view);
    EXPECT_EQ(final.sql.toStdString(), "SELECT [CUSTOMER].[NAME], [COUNTRY].[NAME], [CUSTOMER].[CUSTOMER]\n"
                                       "FROM [CUSTOMER]\n"
                                       "INNER JOIN [COUNTRY] ON [CUSTOMER].[COUNTRY] = [COUNTRY].[COUNTRY]\n"
                                       "WHERE [COUNTRY].[NAME] = @LAND AND [CUSTOMER].[CUSTOMER] > 1");
    // The published columns of the query's tables; the city is not among them.
    QStringList offered;
    for (const TSField* column : final.designColumns)
        offered << column->tname + u'.' + column->name;
    EXPECT_EQ(offered, (QStringList{"CUSTOMER.CUSTOMER", "CUSTOMER.NAME", "CUSTOMER.COUNTRY", "CUSTOMER.SINCE",
                                    "COUNTRY.COUNTRY", "COUNTRY.NAME"}));

    const std::vector<MisParameter> parameters = DesignParameters(query, view);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].name, "LAND");
    ASSERT_NE(parameters[0].column, nullptr);
    EXPECT_EQ(parameters[0].column->tname, "COUNTRY");
    EXPECT_EQ(BoundParameterValue(parameters[0], "O'Brien"), "O'Brien");  // bound as typed, never quoted
}

TEST_F(MisSchema, TablesJoinTheEarliestTheyReferToAndADateParameterIsBoundAsStored)
{
    const MisSchemaView view(&schema, true);
    VisualQuery query;
    query.tables = {"SECRET", "COUNTRY", "CUSTOMER"};
    query.columns = {{"CUSTOMER", "SINCE", ">= @FROM"}, {"SECRET", "SECRET", ""}};
    EXPECT_EQ(DesignedSql(query, view).toStdString(),
              "SELECT [CUSTOMER].[SINCE], [SECRET].[SECRET]\n"
              "FROM [SECRET]\n"
              "CROSS JOIN [COUNTRY]\n"
              "INNER JOIN [CUSTOMER] ON [CUSTOMER].[COUNTRY] = [COUNTRY].[COUNTRY]\n"
              "WHERE [CUSTOMER].[SINCE] >= @FROM");
    EXPECT_EQ(DesignedSql(VisualQuery{{"CUSTOMER"}, {}}, view), "");

    const std::vector<MisParameter> parameters = DesignParameters(query, view);
    ASSERT_EQ(parameters.size(), 1u);
    const QString typed = DateToStr(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 3)), AppFormatSettings());
    EXPECT_EQ(BoundParameterValue(parameters[0], typed), "2026-02-03");
    EXPECT_EQ(BoundParameterValue(parameters[0], "soon"), "soon");

    // The query kept as layout text comes back whole, a condition's tab and all.
    query.columns[0].criteria = "BETWEEN @FROM\tAND @TO";
    EXPECT_EQ(QueryFromLayoutText(QueryLayoutText(query)), query);
}

}  // namespace
}  // namespace zentra::cube
