// The next number of a column and the number of a business event, on the session's
// SQLite database.

#include "storage/query/auto_num.h"
#include "storage/tables/ztable.h"
#include "tests/storage/dat_fixture.h"

namespace zentra::test {
namespace {

using AutoNumbering = DatFixture;

TEST_F(AutoNumbering, NextNumberOfAColumn)
{
    struct Case {
        const char* table;
        const char* field;
        qint64 increment;
        const char* expected;
    };
    // Empty table: the first number is the increment.
    for (const Case& c : {Case{"ACT", "ACT_ID", 1, "1"}, Case{"ACT", "ACODE", 5, "5"}})
        EXPECT_EQ(AutoNum(c.table, c.field, c.increment, ctx), c.expected) << c.table << "." << c.field;

    sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (7, '41')");
    sql("INSERT INTO ACT (ACT_ID, ACODE) VALUES (3, 'zz')");
    sql("INSERT INTO HELP (HELP_ID, HCODE) VALUES (1, 'h')");
    const Case cases[] = {
        {"ACT", "ACT_ID", 1, "8"},
        {"ACT", "ACT_ID", 0, "7"},
        {"ACT", "ACT_ID", -10, "-3"},
        {"act", "act_id", 1, "8"},                 // names as the database takes them
        {"ACT", "ACODE", 1, "1"},                  // the highest text is no integer: 0
        {"HELP", "ACT_ID", 2, "2"},                // every value NULL
        {"NOPE", "ACT_ID", 4, "4"},                // the statement fails
        {"ACT", "ACT_ID]) FROM ACT; --", 4, "4"},  // a name that cannot stand in a statement
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoNum(c.table, c.field, c.increment, ctx), c.expected) << c.table << "." << c.field;
}

TEST_F(AutoNumbering, EventNumberFromTheRowItsTypeOrItsSeries)
{
    sql("INSERT INTO OV_T_EVENT (OV_T_EVENT, AUTONUM) VALUES (4, 'T-100')");
    sql("INSERT INTO OV_T_EVENT (OV_T_EVENT, AUTONUM) VALUES (5, 'T-500')");
    sql("INSERT INTO OV_T_EVENT_SEIR (OV_T_EVENT, SEIRA, AUTONUM) VALUES (4, 'A', 'A-7')");
    struct Case {
        const char* number;
        const char* series;
        const char* type;
        bool appending;
        const char* expected;
    };
    const Case cases[] = {
        {"N-1", "A", "4", true, "N-1"},  // a saved number is final
        {
            "",
            "A",
            "4",
            false,
            "",
        },                             // not appending: the row's number, even empty
        {" ", "A", "4", true, "A-7"},  // a single blank counts as none
        {"", "A", "4", true, "A-7"},   // the series' number
        {"", "", "4", true, "T-100"},  // no series: the type's number
        {"", "B", "4", true, ""},      // a series without a row
        {"", "", "", true, ""},        // no type
        {" ", "", "", true, " "},      // no type: the row's text as it is
        {"", "", "9", true, ""},       // a type without a row
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventAutoNum({c.number, c.series, c.type, c.appending}, ctx), c.expected)
            << "'" << c.number << "' " << c.series << " " << c.type;
}

TEST_F(AutoNumbering, EventNumberReadsTheOfflineRow)
{
    sql("INSERT INTO OV_T_EVENT (OV_T_EVENT, AUTONUM) VALUES (5, 'T-500')");
    // An event row held offline the way a form holds it: the columns it needs.
    TZTable table(ctx);
    table.SourceTable = "OV_EVENT";
    table.SetOffline("", true, {"NUMBER", "SEIRA", "OV_T_EVENT"});
    ASSERT_TRUE(table.OfflineCopy);
    table.OfflineCopy->append();
    table.OfflineCopy->fieldByName("NUMBER").setAsString(" ");
    table.OfflineCopy->fieldByName("OV_T_EVENT").setAsString("5");
    table.OfflineCopy->post();
    EXPECT_EQ(EventAutoNum(table, true, ctx), "T-500");
    EXPECT_EQ(EventAutoNum(table, false, ctx), " ");
}

}  // namespace
}  // namespace zentra::test
