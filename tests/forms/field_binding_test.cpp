// A data-entry field bound to a record, in a Greek installation (decimal comma, thousands
// full stop): numbers, dates, memos and refused input, between the editor and the
// group's record.

#include "forms/edit_date.h"
#include "forms/form_records.h"
#include "platform/base/day_number.h"
#include "platform/db/field.h"
#include "platform/ui/forms.h"
#include "storage/tables/flat_table.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

using namespace Qt::StringLiterals;

// Sets the application's format settings for a test and gives the old ones back.
class GreekSettings {
public:
    GreekSettings() : m_saved(AppFormatSettings())
    {
        FormatSettings s = FormatSettings::invariant();
        s.decimalSeparator = u',';
        s.thousandSeparator = u'.';
        s.shortDateFormat = QStringLiteral("d/m/yyyy");
        SetAppFormatSettings(s);
    }
    ~GreekSettings() { SetAppFormatSettings(m_saved); }

private:
    FormatSettings m_saved;
};

class FieldBinding : public DataFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"INVOICE",
             "INV_ID",
             {{"INV_ID", 14}, {"TOTAL", 6, 10}, {"IDATE", 9}, {"QTY", 3}, {"CODE", 1, 20}, {"NOTES", 16, 10}},
             {{"INVOICE_KEY", "INV_ID"}}},
            {"TBL",
             "TBL_ID",
             {{"TBL_ID", 14}, {"TBL_C", 1, 20}, {"VALUES1", 16, 10}},
             {{"TBL_KEY", "TBL_ID"}, {"TBL_C", "TBL_C", "Asc"}}},
        }));
        host.session = ctx;
    }

    // The invoice's group in ptEdit with one field per column, on a window the fields'
    // editors can take the focus in.
    void open(const QString& values)
    {
        exec(u"INSERT INTO INVOICE (TOTAL, IDATE, QTY, CODE, NOTES) VALUES ("_s + values + u')');
        group = addGroup(TTask::ptEdit, u"INVOICE"_s, view);
        for (const char* name : {"TOTAL", "IDATE", "QTY", "CODE", "NOTES"}) {
            TEdit1* field = addField(group, view, QString::fromLatin1(name), u"INV_ID"_s);
            field->SetParent(&window);
            fields[QString::fromLatin1(name)] = field;
        }
        fields[u"IDATE"_s]->SetEditKind(TEdType::etDate);
        fields[u"NOTES"_s]->SetEditKind(TEdType::etMemo);
        for (TEdit1* field : fields)
            field->FinishLoading();
        ASSERT_TRUE(group->OpenData(true, false, u"1=INV_ID"_s, {u"INVOICE"_s}, {}));
        FetchRecords(host);
        group->ShowRecord(-2);
    }
    db::Field& column(const QString& name) { return group->OfflineRows()->fieldByName(name); }
    TEdit1& field(const char* name) { return *fields[QString::fromLatin1(name)]; }

    GreekSettings greek;
    TForm window{nullptr};
    FakeView view;
    TDataPanel* group = nullptr;
    QMap<QString, TEdit1*> fields;
};

TEST_F(FieldBinding, NumberTypedWithAGreekCommaShowsGroupedAndStoresItsValue)
{
    ASSERT_NO_FATAL_FAILURE(open(u"NULL, NULL, 3, 'Α1', NULL"_s));
    TEdit1& total = field("TOTAL");
    total.SetEditorText(u"1234,5"_s);
    ASSERT_TRUE(total.Source().AcceptEdit());
    EXPECT_EQ(column(u"TOTAL"_s).asFloat(), 1234.5);
    EXPECT_EQ(total.DisplayText(), u"  1.234,50"_s);  // ten wide, as the field's size says
    total.Source().ShowValue();
    EXPECT_EQ(total.EditorText(), u"1.234,50"_s);
    // Left again as shown, the grouped text reads back to the same value.
    ASSERT_TRUE(total.Source().AcceptEdit());
    EXPECT_EQ(column(u"TOTAL"_s).asFloat(), 1234.5);
    // Loaded afresh from the record, it shows the same.
    group->ShowRecord(-2);
    EXPECT_EQ(total.EditorText(), u"1.234,50"_s);
}

TEST_F(FieldBinding, BlankDateStaysBlank)
{
    ASSERT_NO_FATAL_FAILURE(open(u"NULL, NULL, 3, 'Α1', NULL"_s));
    TEdit1& date = field("IDATE");
    EXPECT_TRUE(date.DateEditor()->IsBlank());
    EXPECT_EQ(date.EditorText(), u""_s);
    ASSERT_TRUE(date.Source().AcceptEdit());
    EXPECT_TRUE(column(u"IDATE"_s).isNull());
    group->ShowRecord(-2);
    EXPECT_TRUE(date.DateEditor()->IsBlank());

    date.SetEditorText(u"5/3/2024"_s);
    ASSERT_TRUE(date.Source().AcceptEdit());
    EXPECT_EQ(column(u"IDATE"_s).asFloat(), daynum::fromDate(QDate(2024, 3, 5)));
    group->ShowRecord(-2);
    EXPECT_EQ(date.EditorText(), u"5/3/2024"_s);

    date.DateEditor()->SetBlank();  // the user clears it
    ASSERT_TRUE(date.Source().AcceptEdit());
    EXPECT_TRUE(column(u"IDATE"_s).isNull());
}

TEST_F(FieldBinding, TextThatDoesNotReadKeepsTheFocusSaysWhyAndStoresNothingWrong)
{
    ASSERT_NO_FATAL_FAILURE(open(u"10, NULL, 3, 'Α1', NULL"_s));
    window.Show();
    struct Case {
        const char* field;
        QString typed;
        QString column;
    };
    const Case cases[] = {
        {"QTY", u"3,5"_s, u"3"_s},
        {"TOTAL", u"12x"_s, u"10"_s},
        {"IDATE", u"31/2/2024"_s, u""_s},
    };
    for (const Case& c : cases) {
        TEdit1& edit = field(c.field);
        window.FocusControl(field("CODE").Editor());
        edit.Editor()->SetText(c.typed);  // typed into the editor, whatever its kind
        EXPECT_FALSE(edit.LeaveEditing()) << c.field;
        EXPECT_EQ(window.ActiveControl(), edit.Editor()) << c.field;
        EXPECT_TRUE(edit.RefusalReason().contains(c.typed)) << edit.RefusalReason().toStdString();
        EXPECT_EQ(edit.Editor()->Hint(), edit.RefusalReason());
        EXPECT_EQ(column(QString::fromLatin1(c.field)).asString(), c.column) << c.field;
        EXPECT_EQ(edit.Source().ValueText, u""_s);
    }
    // Corrected, the text is taken and the reason goes.
    field("QTY").SetEditorText(u"4"_s);
    EXPECT_TRUE(field("QTY").LeaveEditing());
    EXPECT_EQ(column(u"QTY"_s).asString(), u"4"_s);
    EXPECT_EQ(field("QTY").RefusalReason(), u""_s);
}

// The application's texts are kept in code page 1253: what it holds is taken as typed, a
// character it cannot hold would be stored as "?", so the field refuses it and names it.
TEST_F(FieldBinding, TextTheCodePageCannotHoldIsRefusedAndNamed)
{
    ASSERT_NO_FATAL_FAILURE(open(u"NULL, NULL, 3, 'Α1', 'παλιό'"_s));
    window.Show();
    struct Case {
        const char* field;
        QString typed;
        QString refused;  // the characters the reason names; empty when the text is taken
    };
    const Case cases[] = {
        {"CODE", u"Καλημέρα"_s, {}},
        {"CODE", u"Hello, world?"_s, {}},
        {"CODE", u"«Ελλάς» – 5€"_s, {}},
        {"CODE", u"Österreich"_s, u"Ö"_s},
        {"CODE", u"ok 😀"_s, u"😀"_s},
        {"CODE", u"Ж中"_s, u"Ж 中"_s},
        {"NOTES", u"γραμμή\r\nΖürich"_s, u"ü"_s},
        {"NOTES", u"γραμμή\r\n€ 10"_s, {}},
    };
    for (const Case& c : cases) {
        TEdit1& edit = field(c.field);
        const QString column = this->column(QString::fromLatin1(c.field)).asString();
        window.FocusControl(edit.Editor());
        edit.SetEditorText(c.typed);
        const bool taken = edit.LeaveEditing();
        EXPECT_EQ(taken, c.refused.isEmpty()) << c.typed.toStdString();
        if (taken) {
            EXPECT_EQ(this->column(QString::fromLatin1(c.field)).asString(),
                      QString(c.typed).replace(u"\r\n"_s, u"\n"_s));
            EXPECT_EQ(edit.RefusalReason(), u""_s);
            continue;
        }
        EXPECT_EQ(window.ActiveControl(), edit.Editor()) << c.typed.toStdString();
        EXPECT_TRUE(edit.RefusalReason().endsWith(u": "_s + c.refused)) << edit.RefusalReason().toStdString();
        EXPECT_EQ(edit.Editor()->Hint(), edit.RefusalReason());
        EXPECT_EQ(this->column(QString::fromLatin1(c.field)).asString(), column) << "the record keeps its value";
        EXPECT_FALSE(this->column(QString::fromLatin1(c.field)).asString().contains(u'?'));
    }
}

TEST_F(FieldBinding, MemoAndGreekTextTravelWhole)
{
    ASSERT_NO_FATAL_FAILURE(open(u"NULL, NULL, 3, 'Α1', 'πρώτη' || char(13) || char(10) || 'δεύτερη'"_s));
    TEdit1& notes = field("NOTES");
    EXPECT_EQ(notes.MemoEditor()->Lines()->Count(), 2);
    EXPECT_EQ(notes.EditorText(), u"πρώτη\r\nδεύτερη"_s);
    notes.SetEditorText(u"Γραμμή ένα\r\nΓραμμή δύο\r\nτρία"_s);
    ASSERT_TRUE(notes.Source().AcceptEdit());
    EXPECT_EQ(notes.Source().ShownLines.size(), 3);
    EXPECT_TRUE(column(u"NOTES"_s).asString().startsWith(u"Γραμμή ένα"_s));

    TEdit1& code = field("CODE");
    EXPECT_EQ(code.EditorText(), u"Α1"_s);
    code.SetEditorText(u"Ωμέγα  "_s);
    ASSERT_TRUE(code.Source().AcceptEdit());
    EXPECT_EQ(column(u"CODE"_s).asString(), u"Ωμέγα"_s);  // trailing blanks go
}

TEST_F(FieldBinding, TblListMakesTheFieldAComboOfItsLines)
{
    exec(u"INSERT INTO TBL (TBL_C, VALUES1) VALUES ('PAY', 'Μετρητά' || char(13) || char(10) || 'Κάρτα')"_s);
    ASSERT_NO_FATAL_FAILURE(open(u"NULL, NULL, 3, 'Α1', NULL"_s));
    TEdit1& code = field("CODE");
    code.Source().TblListName = u"PAY"_s;
    code.Source().Bind(-1, 0);  // binding loads the list
    ASSERT_NE(code.ComboEditor(), nullptr);
    EXPECT_EQ(code.ComboEditor()->Items()->Count(), 2);
    EXPECT_EQ(code.Source().TblValues, (QStringList{u"Μετρητά"_s, u"Κάρτα"_s}));
    code.Source().TblListName = u"NONE'; DROP TABLE TBL; --"_s;  // a code with quotes finds nothing
    code.LoadTblList(ctx);
    EXPECT_EQ(code.ComboEditor()->Items()->Count(), 0);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM TBL"_s), u"1"_s);
}

}  // namespace
}  // namespace zentra::test
