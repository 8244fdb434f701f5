// The form a document opens is one plain resource name: a table of names a row may hold,
// each refused for one reason alone (its options, a drive, a quote, another argument, a
// folder above or below, a link's way out), beside names that open as they stand; and the
// record's parts, each checked on its own.

#include "documents/document_open_command.h"
#include "storage/schema/schema_model.h"
#include "tests/storage/schema_fixture.h"

#include <gtest/gtest.h>

namespace zentra::test {
namespace {

class FormNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildSchema(schema, {{"CUSTOMER", "CUSTOMER", {{"CUSTOMER", 14}, {"NAME", 1, 40}}, {{"K1", "CUSTOMER"}}},
                             {"NOTES", "", {{"TEXT", 1, 40}}, {}},
                             {"ITEMS", "CODE", {{"ITEMS", 14}, {"CODE", 1, 20}}, {{"K3", "ITEMS"}}}});
    }
    // The form the target opens once checked, "<nothing>" when it opens none.
    QString checked(const DocumentOpenTarget& target) const
    {
        const std::optional<DocumentOpenTarget> result = CheckedOpenTarget(target, &schema);
        return result ? OpenTargetCommand(*result) : QStringLiteral("<nothing>");
    }
    TRdb schema;
};

TEST_F(FormNames, AFormIsOnePlainResourceNameForAReportAndARecordAlike)
{
    const struct {
        QString form;
        bool opens;
    } cases[] = {
        {"SALES.FM", true},
        {"Sales report 2.FM", true},
        {"Πωλήσεις.FM", true},
        {"X.FM.", true},
        {"", false},
        {" SALES.FM", false},
        {"SALES.FM ", false},
        {"SALES.FM;", false},  // ";" opens the form's options, with "=" or without
        {"SALES.FM;CP", false},
        {"SALES.FM;CP=1", false},
        {"C:SALES.FM", false},
        {"SALES:FM", false},
        {"SALES\".FM", false},
        {"SALES#.FM", false},
        {"SALES,1.FM", false},
        {"SALES(.FM", false},
        {"SALES).FM", false},
        {"SALES=.FM", false},
        {"..", false},
        {".", false},
        {"..\\SALES.FM", false},
        {"../SALES.FM", false},
        {"SUB\\SALES.FM", false},
        {"SUB/SALES.FM", false},
        {"/etc/SALES.FM", false},
        {"\\\\server\\SALES.FM", false},
        {"SALES\n.FM", false},
        {"SALES\t.FM", false},
        {QString("SALES") + QChar(0) + ".FM", false},
        {QString("SALES") + QChar(0x1f) + ".FM", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        const QString report = checked({true, c.form, {}, {}, {}});
        const QString record = checked({false, c.form, "CUSTOMER", "17", "CUSTOMER"});
        EXPECT_EQ(report, c.opens ? R"(call OpenFormTop("ptReport",")" + c.form + R"("))" : "<nothing>");
        EXPECT_EQ(record != "<nothing>", c.opens) << record.toStdString();
    }
}

TEST_F(FormNames, ARecordsTableKeyAndFieldAreEachChecked)
{
    const struct {
        const char* what;
        DocumentOpenTarget target;
        const char* runs;
    } cases[] = {
        {"all checked",
         {false, "C.FM", "customer", " 17 ", "NAME"},
         R"(call OpenFormTop("ptEdit","C.FM","WORK.CUSTOMER","1","17=NAME"))"},
        {"no field: the table's own",
         {false, "C.FM", "CUSTOMER", "17", ""},
         R"(call OpenFormTop("ptEdit","C.FM","WORK.CUSTOMER","1","17=CUSTOMER"))"},
        {"no field: the table's unique field before its key's",
         {false, "C.FM", "ITEMS", "17", ""},
         R"(call OpenFormTop("ptEdit","C.FM","WORK.ITEMS","1","17=CODE"))"},
        {"no field and none of the table's own", {false, "C.FM", "NOTES", "17", ""}, "<nothing>"},
        {"a field the table lacks", {false, "C.FM", "CUSTOMER", "17", "PASSWORD"}, "<nothing>"},
        {"a table the schema lacks", {false, "C.FM", "OV_USER", "17", ""}, "<nothing>"},
        {"no table", {false, "C.FM", "", "17", ""}, "<nothing>"},
        {"a key that is no number", {false, "C.FM", "CUSTOMER", "17a", ""}, "<nothing>"},
        {"a key with a condition", {false, "C.FM", "CUSTOMER", "17 OR 1=1", ""}, "<nothing>"},
        {"a negative key", {false, "C.FM", "CUSTOMER", "-17", ""}, "<nothing>"},
        {"no key", {false, "C.FM", "CUSTOMER", "", ""}, "<nothing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checked(c.target), c.runs) << c.what;
}

// A row's columns and its stored command go through the same checks: a stored command that
// reads well but names a refused form or table opens nothing, and a command of another
// table lends the record no field.
TEST_F(FormNames, ARowsColumnsAndStoredCommandOpenOnlyWhatPassesTheChecks)
{
    const struct {
        const char* what;
        DocumentOpenRow row;
        const char* runs;
    } cases[] = {
        {"a stored report of a form with options", {"", "", "", "call OpenFormTop(#ptReport#,#X.FM;CP=1#)"}, ""},
        {"a stored report of a form above", {"", "", "", "call OpenFormTop(#ptReport#,#..#)"}, ""},
        {"a stored record of a table the schema lacks",
         {"", "", "", "call OpenFormTop(#ptEdit#,#C.FM#,#WORK.OV_USER#,1,#1=OV_USER#)"},
         ""},
        {"a stored record whose field the table lacks",
         {"", "", "", "call OpenFormTop(#ptEdit#,#C.FM#,#WORK.CUSTOMER#,1,#1=PASSWORD#)"},
         ""},
        {"another table's field",
         {"CUSTOMER", "C.FM", "17", "call OpenFormTop(#ptEdit#,#O.FM#,#WORK.ORDERS#,1,#4=NAME#)"},
         "call OpenFormTop(#ptEdit#,#C.FM#,#WORK.CUSTOMER#,#1#,#17=CUSTOMER#)"},
        {"the same table's field",
         {"CUSTOMER", "C.FM", "17", "call OpenFormTop(#ptEdit#,#O.FM#,#WORK.customer#,1,#4=NAME#)"},
         "call OpenFormTop(#ptEdit#,#C.FM#,#WORK.CUSTOMER#,#1#,#17=NAME#)"},
        {"the same table's field that the table lacks: the table's own",
         {"CUSTOMER", "C.FM", "17", "call OpenFormTop(#ptEdit#,#O.FM#,#WORK.CUSTOMER#,1,#4=PASSWORD#)"},
         "call OpenFormTop(#ptEdit#,#C.FM#,#WORK.CUSTOMER#,#1#,#17=CUSTOMER#)"},
        {"a refused column form falls back to the stored command",
         {"CUSTOMER", "C.FM;CP=1", "17", "call OpenFormTop(#ptReport#,#R.FM#)"},
         "call OpenFormTop(#ptReport#,#R.FM#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentOpenCommand(c.row, &schema), c.runs) << c.what;
}

}  // namespace
}  // namespace zentra::test
