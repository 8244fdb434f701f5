// The editors of a data-entry field by kind, its record's setters and faults, and its
// inspector rows, without a database.

#include "forms/edit_code.h"
#include "forms/edit_date.h"
#include "forms/edit_field.h"
#include "forms/field_inspector.h"
#include "platform/ui/ext_controls.h"
#include "storage/resources/res_stream.h"
#include "tests/platform/format/settings_fixtures.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace Qt::StringLiterals;

// Puts a TEdit1 through its editor kinds and the ways it gets its state: setters, a stored record,
// a copy of another field, and inspector rows. SetEditKind swaps the control the form owns,
// SetEditorText hands that control a text, and EditorText reads back what it made of it. Loading
// and the inspector end in the same visible state, so those tests look at the editors as well as
// the stored members. Order matters: the kind is set before the text, and a record's kind word is
// read before LoadFromRes. Two tests need no field: they check the blank date editor and the
// script line scanner.
class FieldEditors : public testing::Test {
protected:
    // Declared before the form, so it is built first and destroyed last: the comma and day-first
    // settings hold for as long as the form exists. The expected dates and times below depend on
    // them.
    test::AppSettingsGuard greek{test::commaDayFirst()};
    TComponent form{nullptr};
};

TEST_F(FieldEditors, EveryKindRoundTripsItsValue)
{
    struct Case {
        TEdType kind;
        QString given, read;
    };
    // Where given and read differ, the editor has refused or reduced the text: a check box reads
    // back just 1 or 0, a date that cannot be read comes back blank, and an image gives no text at
    // all.
    const Case cases[] = {
        {TEdType::etEdit, u"Καλημέρα κόσμε"_s, u"Καλημέρα κόσμε"_s},
        {TEdType::etCombo, u"Θεσσαλονίκη"_s, u"Θεσσαλονίκη"_s},
        {TEdType::etCheck, u"1"_s, u"1"_s},
        {TEdType::etCheck, u"0"_s, u"0"_s},
        {TEdType::etCheck, u"ναι"_s, u"0"_s},  // only a leading 1 ticks it
        {TEdType::etList, u"2 1 4"_s, u"2 1 4"_s},
        {TEdType::etList, u"0"_s, u"0"_s},
        {TEdType::etMemo, u"Πρώτη γραμμή\r\nΔεύτερη"_s, u"Πρώτη γραμμή\r\nΔεύτερη"_s},
        {TEdType::etDate, u"25/12/2026"_s, u"25/12/2026"_s},
        {TEdType::etDate, u""_s, u""_s},
        {TEdType::etDate, u"30/12/1899"_s, u""_s},  // day 0 is how a blank was stored
        {TEdType::etDate, u"χθες"_s, u""_s},
        {TEdType::etTime, u"14.30"_s, u"14.30"_s},
        {TEdType::etTime, u""_s, u""_s},
        {TEdType::etImage, u"anything"_s, u""_s},
        {TEdType::etCode, u"if x = 1 then\r\n  call Τέλος()\r\nendif"_s, u"if x = 1 then\r\n  call Τέλος()\r\nendif"_s},
    };
    for (const Case& c : cases) {
        // A new field for each case, so no editor or value is left over from the kind before.
        TEdit1 field(&form);
        field.SetEditKind(c.kind);
        // ListEditor is null for the other kinds, so only the etList cases get these five lines,
        // and they get them before the value is set.
        if (TListBox* list = field.ListEditor())
            for (const char* item : {"α", "β", "γ", "δ", "ε"})
                list->Items()->Add(QString::fromUtf8(item));
        field.SetEditorText(c.given);
        EXPECT_EQ(field.EditorText(), c.read) << EditKindCaption(c.kind) << " " << c.given.toStdString();
    }
}

TEST_F(FieldEditors, KindChangeMakesTheKindsOwnEditorOnce)
{
    TEdit1 field(&form);
    field.SetBounds(100, 40, 120, 21);
    TControl* edit = field.EditorControl();
    ASSERT_NE(field.LineEdit(), nullptr);
    field.SetEditKind(TEdType::etEdit);
    EXPECT_EQ(field.EditorControl(), edit);  // the same kind keeps its editor
    // The form owns the editors, so its component count shows whether the old one was really
    // removed. An edit that was merely hidden would make the count one higher after the change.
    const int before = form.ComponentCount();
    field.SetEditKind(TEdType::etCheck);
    EXPECT_EQ(form.ComponentCount(), before);  // the edit went, the check box came
    ASSERT_NE(field.CheckEditor(), nullptr);
    EXPECT_EQ(field.LineEdit(), nullptr);
    EXPECT_EQ((std::array{field.Width(), field.Height()}), (std::array{15, 15}));
    EXPECT_EQ(field.Source().Decimals, 0);
    // Every editor leads back to the field and lies where it is.
    struct Case {
        TEdType kind;
        int width, height;
    };
    // The check box has shrunk the field to 15 by 15, so the bounds are set again before other
    // kinds are tried.
    field.SetBounds(100, 40, 120, 21);
    // The starting size is 120 by 21 each time. A list becomes 84 high, four times 21, a check box
    // ignores the size given, and the other two keep it.
    for (const Case& c : {Case{TEdType::etList, 120, 84}, Case{TEdType::etCheck, 15, 15},
                          Case{TEdType::etCode, 120, 21}, Case{TEdType::etImage, 120, 21}}) {
        field.SetEditKind(c.kind);
        TControl* editor = field.EditorControl();
        // The tag holds the field's own address as an integer, which is how an editor leads back
        // to its field.
        EXPECT_EQ(editor->Tag(), qint64(reinterpret_cast<quintptr>(&field)));
        EXPECT_EQ((std::array{editor->Left(), editor->Top(), editor->Width(), editor->Height()}),
                  (std::array{100, 40, c.width, c.height}))
            << EditKindCaption(c.kind);
        // Without this reset the code editor, which follows the check box, would start from 15 by
        // 15 and miss its expected size.
        field.SetBounds(100, 40, 120, 21);
    }
    // The loop ended on etImage, so these lines see a picture field: EditorControl gives its
    // control, but Editor, the one that can take the focus, is null.
    EXPECT_EQ(field.Editor(), nullptr);  // a picture takes no focus
    EXPECT_NE(field.ImageEditor(), nullptr);
}

TEST_F(FieldEditors, PasswordAndPromptShowAsTheySay)
{
    TComponent owner(nullptr);
    TPanel panel(&owner);
    TEdit1 field(&owner);
    field.SetParent(&panel);
    field.SetBounds(200, 30, 100, 21);
    field.Password = 1;
    // Thirty characters show as 26 stars. The stars are display only: ShownValue still returns the
    // real text below.
    field.ShowText(QString(30, u'x'));
    EXPECT_EQ(field.DisplayText(), QString(26, u'*'));
    field.ShowText(u"abc"_s);
    EXPECT_EQ(field.DisplayText(), u"***"_s);
    EXPECT_EQ(field.ShownValue(), u"abc"_s);

    // Width and the required mark are set before the prompt is. The label then lies left of the
    // field: 200 less its width of 80 and a gap of 10 gives 110, and its top is one below the
    // field's 30.
    field.PromptWidth = 80;
    field.Source().Required = 1;
    field.SetPrompt(u"Πελάτης"_s);
    TLabel* prompt = field.PromptLabel();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Caption(), u"Πελάτης"_s);
    EXPECT_EQ((std::array{prompt->Left(), prompt->Top(), prompt->Width()}), (std::array{110, 31, 80}));
    EXPECT_TRUE(prompt->Font()->Style() & FontStyle(fsBold));
    EXPECT_EQ(prompt->Parent(), &panel);
}

TEST_F(FieldEditors, FitInParentKeepsTheFieldInsideItsPanel)
{
    TPanel panel(&form);
    panel.SetBounds(0, 0, 300, 200);
    struct Case {
        std::array<int, 4> given, fitted;  // left, top, width, height
    };
    // The panel is 300 by 200. A field at 250 and 100 wide would end at 350, so 50 is cut; one at
    // 190 and 21 high would end at 211, so 10 remain. Moving in from the left keeps the full width
    // of 100 instead of cutting it.
    const Case cases[] = {
        {{10, 10, 100, 0}, {10, 10, 100, 5}},      // no height: 5 high
        {{-30, 10, 100, 21}, {0, 10, 100, 21}},    // left of the edge: moved in
        {{250, 10, 100, 21}, {250, 10, 50, 21}},   // past the right edge: cut
        {{10, 190, 100, 21}, {10, 190, 100, 10}},  // past the bottom: cut
        {{300, 10, 100, 21}, {300, 10, 20, 21}},   // nothing left of its width: 20 wide
    };
    for (const Case& c : cases) {
        TEdit1 field(&form);
        // The parent has to be set before FitInParent, since the limits are the panel's.
        field.SetParent(&panel);
        field.SetBounds(c.given[0], c.given[1], c.given[2], c.given[3]);
        field.FitInParent();
        EXPECT_EQ((std::array{field.Left(), field.Top(), field.Width(), field.Height()}), c.fitted)
            << c.given[0] << "," << c.given[1];
    }
}

TEST_F(FieldEditors, CloneForLineMovesDownByLinesAndKeepsTheBinding)
{
    auto* panel = new TPanel(&form);
    auto& templ = *new TEdit1(&form);
    templ.SetParent(panel);
    templ.SetBounds(40, 100, 80, 21);
    templ.SetEditKind(TEdType::etDate);
    templ.SetPrompt(u"Ημερομηνία"_s);
    templ.Source().FieldName = u"ODATE"_s;
    templ.Source().TableName = u"ORDERS"_s;
    templ.Source().LineNumber = 0;
    templ.Source().SetFormat(u"dd/mm/yyyy"_s);
    TEdit1* copy = TEdit1::CloneForLine(templ, 2, 5);
    EXPECT_EQ((std::array{copy->Left(), copy->Top(), copy->Width(), copy->Height()}), (std::array{40, 150, 80, 21}));
    EXPECT_EQ(copy->Typ, TEdType::etDate);
    EXPECT_NE(copy->DateEditor(), nullptr);
    EXPECT_EQ(copy->Parent(), panel);
    EXPECT_EQ(copy->Source().LineNumber, 2);
    EXPECT_EQ(copy->Source().FieldName, u"ODATE"_s);
    // The binding must point at the copy. A plain member-by-member copy of the template's binding
    // would still point at the template.
    EXPECT_EQ(copy->Source().EditField, copy);
    EXPECT_EQ(copy->Source().DisplayFormat, u"dd/mm/yyyy"_s);
    EXPECT_EQ(copy->PromptLabel()->Caption(), u"Ημερομηνία"_s);
}

TEST_F(FieldEditors, BlankDateEditorHoldsNoValue)
{
    TBlankDateEdit date(&form);
    EXPECT_TRUE(date.IsBlank());
    EXPECT_FALSE(date.Value().has_value());
    // The value counts days from day 0, 30/12/1899.
    date.SetValue(46016);  // 25/12/2025
    EXPECT_EQ(date.Text(), u"25/12/2025"_s);
    EXPECT_EQ(date.Value(), 46016.0);
    // A text that does not read must drop the earlier 46016, not leave it standing behind the bad
    // text.
    date.SetText(u"not a date"_s);
    EXPECT_FALSE(date.Value().has_value());
    EXPECT_EQ(date.ValueText(), u""_s);
    date.SetValueText(u"25/12/2025 10.30"_s);  // a date-time keeps its date
    EXPECT_EQ(date.Text(), u"25/12/2025"_s);
    // The same text is given again after the kind changes: a Date editor took its date part, a
    // Time editor takes its time.
    date.SetEditKind(TBlankDateEdit::Time);
    date.SetValueText(u"25/12/2025 10.30"_s);
    EXPECT_EQ(date.Text(), u"10.30"_s);
}

TEST(ScriptSpans, KeywordsStringsNumbersAndComments)
{
    const std::vector<CodeSpan> spans = ScriptLineSpans(u"if Total > 12.5 then call Show(\"Τέλος\") // done"_s);
    // Each span is start, length and kind, counted in characters of the string and not in bytes:
    // the quoted word is five Greek letters and two quotes, so 7 from position 31. Names and
    // operators such as Total, Show and > get no span.
    const std::vector<CodeSpan> expected{{0, 2, CodeSpan::Keyword},  {11, 4, CodeSpan::Number},
                                         {16, 4, CodeSpan::Keyword}, {21, 4, CodeSpan::Keyword},
                                         {31, 7, CodeSpan::String},  {40, 7, CodeSpan::Comment}};
    EXPECT_EQ(spans, expected);
    EXPECT_TRUE(ScriptLineSpans(u"\"open"_s).size() == 1);  // an open string runs to the end
}

// Builds a stream of two records: one filled by the caller's tags, then a fixed one that shows
// where reading stopped. Callers read the first kind word themselves before LoadFromRes.
TRes recordOf(const std::function<void(TRes&)>& tags)
{
    TRes out;
    out.WriteKindWord(10003);
    tags(out);
    out.WriteEndTag();
    out.WriteKindWord(10003);  // the record that follows in the panel
    out.WriteInt(1, 77);
    out.WriteEndTag();
    return TRes(out.Memory());
}

TEST_F(FieldEditors, RecordSetsKindDecimalsAndFormatThroughTheirSetters)
{
    // Tag 30 comes twice and the later one wins, so the field passes through the date kind and
    // ends as code. The decimals set between the two must survive that second change.
    TRes in = recordOf([](TRes& r) {
        r.WriteInt(3, 120);
        r.WriteByte(30, quint8(TEdType::etDate));
        r.WriteInt(21, 3);
        r.WriteString(36, u"=GetActiveVadod(\"FORMAT_VAL1\")"_s);
        r.WriteByte(30, 200);  // past the last kind: the code editor
        r.WriteInt(9, 4);
    });
    in.ReadKindWord();
    TEdit1 field(&form);
    EXPECT_TRUE(field.LoadFromRes(in));
    EXPECT_EQ(field.Typ, TEdType::etCode);
    EXPECT_NE(field.CodeEditor(), nullptr);
    EXPECT_EQ(field.Source().Decimals, 3);
    EXPECT_EQ(field.Source().EffectiveFormat, u"%12.2n"_s);
    EXPECT_TRUE(field.EditorControl()->Visible());  // shown once loaded
    EXPECT_EQ(field.EditorControl()->Width(), 120);
}

TEST_F(FieldEditors, BadBevelWidthEndsTheRecordButNotThePanel)
{
    // The prompt text is read before the fault, yet no label appears, because the label is made in
    // the steps after loading.
    TRes in = recordOf([](TRes& r) {
        r.WriteString(5, u"Ποσό"_s);
        r.WriteInt(48, 0);
        r.WriteString(37, u"TOTAL"_s);  // after the fault: skipped
    });
    in.ReadKindWord();
    TEdit1 field(&form);
    EXPECT_FALSE(field.LoadFromRes(in));
    EXPECT_EQ(field.Source().FieldName, u""_s);
    EXPECT_EQ(field.PromptLabel(), nullptr);  // the steps after loading did not run
    // The stream stands at the next record.
    EXPECT_EQ(in.ReadKindWord(), 10003);
    // LoadFromRes has to skip to the end tag even when it fails; otherwise this second record
    // would be read from the middle of the first.
    TEdit1 next(&form);
    EXPECT_TRUE(next.LoadFromRes(in));
    EXPECT_EQ(next.Top(), 77);
}

TEST_F(FieldEditors, InspectorRowsReadAndSetTheField)
{
    TEdit1 field(&form);
    const std::vector<FieldInspectorRow>& rows = FieldInspectorRows();
    ASSERT_EQ(rows.size(), 41u);
    // Row numbers passed to the inspector calls index the 41 rows, not this order. With 39
    // entries, at least two rows have no place in it.
    EXPECT_EQ(FieldInspectorOrder().size(), 39u);
    EXPECT_EQ(rows[size_t(FieldInspectorOrder().front())].caption, u"Name"_s);
    EXPECT_EQ(FieldInspectorPickList(field, 18).value(8), u"Code Editor"_s);

    TEdit1 other(&form);
    const std::vector<TEdit1*> selected{&field, &other};
    // A value set goes to every selected field, so the second one is checked too. The text
    // alternates column and width, and is split into two parallel lists that FillFieldInspector
    // joins again.
    SetFieldInspectorValue(selected, 30, u"CODE;20;NAME;80;"_s);
    EXPECT_EQ(other.SelectionColumns, (QStringList{u"CODE"_s, u"NAME"_s}));
    EXPECT_EQ(other.SelectionWidths, (std::vector<qint32>{20, 80}));
    EXPECT_EQ(FillFieldInspector(field).value(30), u"CODE;20;NAME;80;"_s);
    SetFieldInspectorValue(selected, 18, u"Memo"_s);
    EXPECT_NE(other.MemoEditor(), nullptr);
    SetFieldInspectorValue(selected, 14, u"Yes"_s);
    EXPECT_EQ(field.Password, 1);
    SetFieldInspectorValue(selected, 29, u"wide"_s);  // no number: the default stands
    EXPECT_EQ(field.BevelWidth, 1);
    SetFieldInspectorValue(selected, 0, u"Ποσότητα"_s);
    EXPECT_EQ(other.PromptLabel()->Caption(), u"Ποσότητα"_s);
    field.Source().FieldName = u"QTY"_s;
    // Text in and text out differ here: <Empty> clears the name, and a cleared name is then listed
    // as 0.
    SetFieldInspectorValue(selected, 5, u"<Empty>"_s);
    EXPECT_EQ(field.Source().FieldName, u""_s);
    EXPECT_EQ(FillFieldInspector(field).value(5), u"0"_s);
}

}  // namespace
}  // namespace zentra
