// The data-entry field's minimum: its record in the form file, and its value loaded from
// the group's record, shown, typed and posted back.

#include "forms/form_records.h"
#include "platform/ui/std_controls.h"
#include "storage/resources/res_stream.h"
#include "storage/tables/flat_table.h"
#include "tests/forms/data_fixture.h"

namespace zentra::test {
namespace {

using Field = DataFixture;

// Fills a field with values it can be told apart by, writes it, and reads the bytes into a second
// field. The values are compared one by one, then the second field is written too and its bytes
// compared with the first.
TEST_F(Field, RecordReadsBackEqual)
{
    TEdit1 field(&host.form);
    field.SetBounds(230, 5, 100, 21);
    field.LCaption = QStringLiteral("Customer");
    field.TabNumber = 3;
    field.FontName = QStringLiteral("Arial");
    field.Bold = true;
    field.Typ = TEdType::etMemo;
    field.SetName(QStringLiteral("F_NAME"));
    field.SelectionColumns = QStringList{"NAME", "CITY"};
    field.SelectionWidths = {60, 40};
    field.ExclZone = 1;
    TDSource& source = field.Source();
    source.FieldName = QStringLiteral("NAME");
    source.TableName = QStringLiteral("CUSTOMER");
    source.GroupFieldName = QStringLiteral("CUSTOMER_ID");
    source.LookupKind = 1;
    source.LineNumber = 2;
    source.SelectionList = QStringLiteral("_L12");  // a generated query's name is not kept
    source.SelectionSQL = QStringLiteral("SELECT 1");
    source.Required = 1;

    TRes out;
    field.SaveToRes(out);
    TRes in(out.Memory());
    // The kind word comes off the stream before LoadFromRes, which reads on from the tags behind
    // it.
    ASSERT_EQ(in.ReadKindWord(), 10003);
    // A separate owner, so that the two fields named F_NAME do not share one.
    TComponent other(nullptr);
    TEdit1 read(&other);
    read.LoadFromRes(in);
    // Reading has to stop exactly at the record's end: a tag read with the wrong length, or an end
    // tag left behind, would show here.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ((std::array{read.Left(), read.Top(), read.Width(), read.Height(), read.TabNumber}),
              (std::array{230, 5, 100, 21, 3}));
    EXPECT_EQ((QStringList{read.LCaption, read.FontName, read.Name()}), (QStringList{"Customer", "Arial", "F_NAME"}));
    EXPECT_TRUE(read.Bold);
    EXPECT_EQ(read.Typ, TEdType::etMemo);
    EXPECT_EQ(read.SelectionColumns, field.SelectionColumns);
    EXPECT_EQ(read.SelectionWidths, field.SelectionWidths);
    const TDSource& back = read.Source();
    EXPECT_EQ((QStringList{back.FieldName, back.TableName, back.GroupFieldName, back.SelectionList, back.SelectionSQL}),
              (QStringList{"NAME", "CUSTOMER", "CUSTOMER_ID", "", "SELECT 1"}));
    // The casts are needed because std::array deduces a single element type from its values.
    EXPECT_EQ((std::array{int(back.LookupKind), back.LineNumber, int(back.Required)}), (std::array{1, 2, 1}));
    // What our writer made, written again, is the same bytes.
    TRes again;
    read.SaveToRes(again);
    EXPECT_EQ(again.Memory(), out.Memory());
    EXPECT_EQ(read.PromptLabel()->Caption(), "Customer");
}

// The record is built by hand, as the field's own writer would not produce these tags. The values
// placed before, between and after the unknown parts show that reading stays in step.
TEST_F(Field, UnknownTagsAreSkippedAndOldTagsRead)
{
    TRes out;
    out.WriteKindWord(10003);
    out.WriteString(37, QStringLiteral("NOTE"));
    out.WriteInt(8, 2);  // the table entry of old records
    out.WriteString(777, QStringLiteral("future"));
    // The nested object has a tag 1 of its own, with 9, and its own end tag. Skipping must take
    // both: otherwise 9 could land in Top, or the first end tag could close the field before its
    // real tag 1, with 40, is read.
    out.WriteKindWord(12345);  // an object of a kind not known
    out.WriteInt(1, 9);
    out.WriteEndTag();
    out.WriteInt(1, 40);
    out.WriteEndTag();
    TRes in(out.Memory());
    in.ReadKindWord();
    TEdit1 field(&host.form);
    field.LoadFromRes(in);
    EXPECT_EQ(field.Source().FieldName, "NOTE");
    EXPECT_EQ(field.Source().SavedTableIndex, 2);
    EXPECT_EQ(field.Top(), 40);
}

TEST_F(Field, EditFieldShowsItsValueAndLookupAndPostsWhatIsTyped)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Acme', 'Patra')"));
    exec(QStringLiteral("INSERT INTO ORDERS (ORDER_ID, CUSTOMER_ID, NOTE) VALUES (5, 1, 'first')"));
    FakeView view;
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), view);
    TEdit1* note = addField(orders, view, QStringLiteral("NOTE"), QStringLiteral("ORDER_ID"));
    TEdit1* city =
        addField(orders, view, QStringLiteral("CITY"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"));
    // The key text holds the value before the column, so this opens the order inserted above with
    // ORDER_ID 5.
    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    FetchRecords(host);
    orders->ShowRecord(-2);
    EXPECT_EQ(note->EditorText(), "first");
    EXPECT_EQ(note->Source().LookupKind, 0);
    // The lookup shows the joined value and keeps the key as its value.
    EXPECT_EQ(city->EditorText(), "Patra");
    EXPECT_EQ(city->Source().LookupKind, 2);  // CITY has no index of its own
    EXPECT_EQ(city->Source().GetFieldText(), "1");
    EXPECT_EQ(orders->FindFieldEdit(QStringLiteral("NOTE")), note);

    // The two trailing spaces are dropped on the way to the row, which holds "changed" and has
    // xxEdited set to 1.
    note->SetEditorText(QStringLiteral("changed  "));
    EXPECT_TRUE(note->Source().AcceptEdit());
    EXPECT_EQ(rowsOf(*orders->OfflineRows(), {"NOTE", "xxEdited"}), QStringList{"changed|1"});
}

TEST_F(Field, PostingALineWithoutARowWritesNothing)
{
    host.mode = TTask::ptEdit;
    FakeView view;
    auto* lines = new TDataPanel(&host.form, host, 0);
    lines->Task = TTask::ptBrowseEdit;
    lines->Table = QStringLiteral("ORDER_LINES");
    lines->SetView(&view);
    host.groups.push_back(lines);
    // The last argument, 3, puts the field on a line beyond the two rows appended below.
    TEdit1* qty = addField(lines, view, QStringLiteral("QTY"), QStringLiteral("LINE_ID"), {}, 3);
    ASSERT_TRUE(lines->OpenData(true, false, QStringLiteral("5=ORDER_ID"), {QStringLiteral("x")}, {}));
    TZFlatTable& rows = *lines->OfflineRows();
    // The rows hold 0 and 1, so a 7 written to either of them by mistake would be seen.
    for (int i = 0; i < 2; ++i) {
        rows.append();
        rows.fieldByName(QStringLiteral("QTY")).setAsFloat(i);
        rows.post();
    }
    qty->Source().SetFieldText(QStringLiteral("7"));
    qty->Source().PostValue();
    // Comparing the whole list also shows that posting appended no row for the missing line.
    EXPECT_EQ(rowsOf(rows, {"QTY"}), (QStringList{"0", "1"}));
}

}  // namespace
}  // namespace zentra::test
