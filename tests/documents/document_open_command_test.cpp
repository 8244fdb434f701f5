// What opening a document that is a form runs: its stored open command read as data in the
// two shapes the store writes, each part checked against the schema, and the line built
// again with the script's quoting. Whatever else a row holds opens nothing.

#include "documents/document_open_command.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class OpeningADocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildSchema(schema, {{"CUSTOMER", "CUSTOMER", {{"CUSTOMER", 14}, {"NAME", 1, 40}}, {{"K1", "CUSTOMER"}}},
                             {"ORDERS", "", {{"ORDERS", 14}, {"ORDER_NO", 1, 20}}, {{"K2", "ORDERS"}}}});
    }
    QString opened(const QString& stored) const
    {
        const std::optional<DocumentOpenTarget> read = ReadOpenCommand(stored);
        const std::optional<DocumentOpenTarget> target = read ? CheckedOpenTarget(*read, &schema) : std::nullopt;
        return target ? OpenTargetCommand(*target) : QStringLiteral("<nothing>");
    }
    TRdb schema;
};

TEST_F(OpeningADocument, OnlyAFormOnACheckedRecordOpensBuiltAgainWithTheScriptsQuoting)
{
    const struct {
        const char* stored;
        const char* runs;
    } cases[] = {
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)",
         R"(call OpenFormTop("ptEdit","CUSTOMER_E.FM","WORK.CUSTOMER","1","17=CUSTOMER"))"},
        {R"(call OpenFormTop("ptEdit","ORDERS.FM","WORK.orders",1,"4=ORDER_NO"))",
         R"(call OpenFormTop("ptEdit","ORDERS.FM","WORK.ORDERS","1","4=ORDER_NO"))"},
        // no field named: the table's own unique field
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=#)",
         R"(call OpenFormTop("ptEdit","CUSTOMER_E.FM","WORK.CUSTOMER","1","17=CUSTOMER"))"},
        {"call OpenFormTop(#ptReport#,#SALES.FM#)", R"(call OpenFormTop("ptReport","SALES.FM"))"},
        // what a user may have written into the row instead
        {"call ExecuteSQL(#DELETE FROM CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#);call Evil()", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)\ncall Evil()", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#X.FM\ncall Evil()#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptReport#,#SALES.FM#);call Evil()", "<nothing>"},
        {"call OpenFormTop(#ptReport#,#SALES.FM#)\ncall Evil()", "<nothing>"},
        {"call Evil();call OpenFormTop(#ptReport#,#SALES.FM#)", "<nothing>"},
        {"call Evil();call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"call Evil() call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#X.FM;CP=a#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#..#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.OV_USER#,1,#1=OV_USER#)", "<nothing>"},  // no such table
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17 OR 1=CUSTOMER#)", "<nothing>"},
        {"call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=NAME) OR (1#)", "<nothing>"},
        {"call OpenFormTop(#ptAppend#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,1,#17=CUSTOMER#)", "<nothing>"},
        {"", "<nothing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opened(c.stored), QString(c.runs)) << c.stored;
}

// A document made from a record opens that record whatever its command column says; a
// row that names no record falls back to its command read as data. The line is handed on
// as documents carry it, and reads back as what it opens.
TEST_F(OpeningADocument, ADocumentOfARecordOpensTheRecordItsColumnsName)
{
    const struct {
        DocumentOpenRow row;
        const char* runs;
    } cases[] = {
        {{"CUSTOMER", "CUSTOMER_E.FM", "17", "call ExecuteSQL(#DELETE FROM CUSTOMER#)"},
         "call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,#1#,#17=CUSTOMER#)"},
        // the command's field counts for the same table only
        {{"ORDERS", "ORDERS.FM", "4", "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.ORDERS#,1,#4=ORDER_NO#)"},
         "call OpenFormTop(#ptEdit#,#ORDERS.FM#,#WORK.ORDERS#,#1#,#4=ORDER_NO#)"},
        // ... not for a table whose name only begins like the record's
        {{"CUSTOMER", "CUSTOMER_E.FM", "17", "call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMERS#,1,#17=NAME#)"},
         "call OpenFormTop(#ptEdit#,#CUSTOMER_E.FM#,#WORK.CUSTOMER#,#1#,#17=CUSTOMER#)"},
        {{"", "", "", "call OpenFormTop(#ptReport#,#SALES.FM#)"}, "call OpenFormTop(#ptReport#,#SALES.FM#)"},
        {{"CUSTOMER", "CUSTOMER_E.FM", "17 OR 1", ""}, ""},
        {{"", "", "", "call Evil()"}, ""},
        {{"", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        const QString command = DocumentOpenCommand(c.row, &schema);
        EXPECT_EQ(command, QString(c.runs)) << c.row.OpenCommand.toStdString();
        if (!command.isEmpty()) {
            EXPECT_EQ(opened(command), QString(command).replace('#', '"'));
        }
    }
}

}  // namespace
}  // namespace zentra::test
