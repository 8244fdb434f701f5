/*
 * Checks the text forms of values and the access to properties by name: colours and shortcuts,
 * then reading and writing a component's properties as text, then the class registry and string
 * lists. Writing goes from the property's name to its description, whose type parses the text and
 * calls the setter; reading goes the other way. Text that does not fit raises EPropertyError and
 * must leave the old value in place. References to components are written as names, so the fixture
 * names its components first. The last test adds a property type of its own to show that the text
 * form belongs to the type.
 */
#include "platform/ui/ext_controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"

#include <gtest/gtest.h>

using namespace zentra;

TEST(ColorText, NamesHexAndDecimal)
{
    struct Case {
        const char* text;
        TColor value;
    } cases[] = {
        {"clRed", 255},        {"clred", 255},           {"clGreen", 32768},    {"clBlack", 0},
        {"clWhite", 16777215}, {"clBtnFace", -16777201}, {"$00FF0000", clBlue}, {"$000000FF", clRed},
        {"0x00ff00", clLime},  {"123456", 123456},       {" clNavy ", clNavy},  {"-16777201", clBtnFace},
    };
    // Names match in any case and blanks around the text are ignored. In hex the lowest byte is
    // red: $000000FF is 255, clRed, while $00FF0000 is clBlue. System colours are negative,
    // clBtnFace being -16777201, or FF00000F in 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(StringToColor(c.text), c.value) << c.text;
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // A colour without a name is written as a dollar sign and eight hex digits.
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    // Empty text, an unknown name, bad digits, trailing letters and a value of more than 32 bits
    // are each refused, not cut down to something that fits.
    for (const char* bad : {"", "clPurplish", "$XYZ", "12abc", "$1FFFFFFFF"})
        EXPECT_THROW(StringToColor(bad), EPropertyError) << bad;
}

TEST(ShortCutText, RoundTrips)
{
    EXPECT_EQ(ShortCutToText(ShortCut('S', ShiftBit(ssCtrl))), "Ctrl+S");
    EXPECT_EQ(ShortCutToText(ShortCut(0x74, ShiftBit(ssShift))), "Shift+F5");
    EXPECT_EQ(TextToShortCut("Ctrl+S"), ShortCut('S', ShiftBit(ssCtrl)));
    EXPECT_EQ(TextToShortCut("Del"), VK_DELETE);
    // Unlike a bad colour, a text that names no known key or modifier does not throw but gives 0,
    // which stands for no shortcut.
    EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
    EXPECT_EQ(TextToShortCut("nonsense"), 0);
}

// The names matter: a reference property such as PopupMenu or FocusControl is written as the name
// of another component of the same form.
class PropertyText : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetName("CustomerForm");
        label = new TLabel(form.get());
        label->SetName("Label1");
        label->SetParent(form.get());
        edit = new TEdit(form.get());
        edit->SetName("Edit1");
        edit->SetParent(form.get());
        menu = new TPopupMenu(form.get());
        menu->SetName("Popup1");
    }
    std::unique_ptr<TForm> form;
    TLabel* label = nullptr;
    TEdit* edit = nullptr;
    TPopupMenu* menu = nullptr;
};

TEST_F(PropertyText, ReadsAndWritesEveryKind)
{
    // Writes one text and expects the normal form back, which may differ: 1193046 is 123456 in hex
    // and reads as "$00123456", and a colour given in hex reads as its name if it has one.
    // Property names match in any case, and an empty text clears a reference.
    struct Case {
        TObject* obj;
        const char* prop;
        const char* write;
        const char* read;
    } cases[] = {
        {edit, "Left", "42", "42"},
        {edit, "Color", "clRed", "clRed"},
        {edit, "color", "$00FF0000", "clBlue"},
        {edit, "Color", "1193046", "$00123456"},
        {edit, "Cursor", "crHourGlass", "crHourGlass"},
        {edit, "Align", "alClient", "alClient"},
        {edit, "Visible", "False", "False"},
        {edit, "Text", "hello", "hello"},
        {edit, "Anchors", "[akLeft, akRight]", "[akLeft,akRight]"},
        {edit, "Anchors", "[]", "[]"},
        {edit, "Font", "Arial,12,[fsBold,fsItalic],clGreen", "Arial,12,[fsBold,fsItalic],clGreen"},
        {edit, "PopupMenu", "Popup1", "Popup1"},
        {edit, "PopupMenu", "", ""},
        {label, "FocusControl", "Edit1", "Edit1"},
        {label, "Caption", "Name:", "Name:"},
        {form.get(), "ActiveControl", "", ""},
        {form.get(), "BorderStyle", "bsDialog", "bsDialog"},
        {form.get(), "Tag", "-7", "-7"},
    };
    for (const auto& c : cases) {
        SetPropTextByName(c.obj, QString::fromLatin1(c.prop), QString::fromLatin1(c.write));
        EXPECT_EQ(GetPropTextByName(c.obj, QString::fromLatin1(c.prop)), c.read) << c.prop << "=" << c.write;
    }
    // Shows that the font's text was really taken apart into size and style and not just stored
    // and handed back.
    EXPECT_EQ(edit->Font()->Size(), 12);
    EXPECT_EQ(edit->Font()->Style(), FontStyle(fsBold) | FontStyle(fsItalic));
}

TEST_F(PropertyText, PathThroughObjectProperties)
{
    auto fontProp = edit->ClassInfo()->FindProperty(u"Font");
    ASSERT_NE(fontProp, nullptr);
    // The getter hands out the edit's own font object and not a copy, so what is written to it
    // below changes the edit.
    auto* font = fontProp->get(edit).value<TObject*>();
    ASSERT_NE(font, nullptr);
    SetPropTextByName(font, u"Style", "[fsUnderline]");
    SetPropTextByName(font, u"Name", "DejaVu Sans");
    EXPECT_EQ(edit->Font()->Style(), FontStyle(fsUnderline));
    // Changing any part of the font makes it the edit's own, so it no longer follows the parent's.
    EXPECT_FALSE(edit->ParentFont());
    EXPECT_EQ(GetPropTextByName(font, u"Name"), "DejaVu Sans");
}

TEST_F(PropertyText, BadTextsLeaveTheValueUnchanged)
{
    edit->SetColor(clYellow);
    edit->Font()->FromText("Tahoma,8,[],clBlack");
    // The font texts fail at a different field each, so a parser that applied the fields one by
    // one would leave a trace: "Arial,10,[],clNope" must not even change the name or size.
    // "Label1" does exist but is no pop-up menu, and an event cannot be set from text.
    struct Case {
        const char* prop;
        const char* text;
    } cases[] = {
        {"Color", "notacolour"},
        {"Color", ""},
        {"Left", "12px"},
        {"Align", "alMiddle"},
        {"Anchors", "[akLeft,akSideways]"},
        {"Font", "Arial,huge"},
        {"Font", "Arial,10,[fsBlinking]"},
        {"Font", "Arial,10,[],clNope"},
        {"Font", ""},
        {"PopupMenu", "NoSuchMenu"},
        {"PopupMenu", "Label1"},
        {"Cursor", "crSpinning"},
        {"OnClick", "Handler"},
        {"NoSuchProperty", "1"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(SetPropTextByName(edit, QString::fromLatin1(c.prop), QString::fromLatin1(c.text)), EPropertyError)
            << c.prop << "=" << c.text;
    EXPECT_EQ(edit->Color(), clYellow);
    EXPECT_EQ(edit->Font()->ToText(), "Tahoma,8,[],clBlack");
    EXPECT_EQ(edit->Left(), 0);
    EXPECT_EQ(edit->Align(), alNone);
    EXPECT_EQ(edit->PopupMenu(), nullptr);
}

TEST_F(PropertyText, EventsReadAsAssignedOrNot)
{
    EXPECT_EQ(GetPropTextByName(edit, u"OnChange"), "");
    edit->OnChange = [](TObject*) {};
    // A handler is code without a name, so the text can tell just that one is assigned.
    EXPECT_EQ(GetPropTextByName(edit, u"OnChange"), "[Unknown]");
    EXPECT_THROW(GetPropTextByName(edit, u"Bogus"), EPropertyError);
    auto* info = edit->ClassInfo();
    EXPECT_EQ(EventSignatureText(*info->FindProperty(u"OnKeyDown")),
              "(Sender: TObject; var Key: Word; Shift: TShiftState)");
    EXPECT_EQ(EventSignatureText(*info->FindProperty(u"OnClick")), "(Sender: TObject)");
    // A property that is not an event has an empty signature.
    EXPECT_EQ(EventSignatureText(*info->FindProperty(u"Left")), "");
}

TEST_F(PropertyText, ReferenceByNameIsClearedWhenTheTargetGoes)
{
    SetPropTextByName(label, u"FocusControl", "Edit1");
    // The form gives up a component that is deleted early, and the label's reference to it is
    // cleared. The fixture's `edit` dangles from here on and must not be used.
    delete edit;
    EXPECT_EQ(GetPropTextByName(label, u"FocusControl"), "");
}

TEST(ClassRegistry, FindsClassesAndCreatesComponents)
{
    // Class names are found in any case; the class reports its own spelling, as ClassName shows
    // below.
    const TClassInfo* info = FindClass(u"tstringgrid");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->InheritsFrom(u"TWinControl"));
    TForm form(nullptr);
    // Create makes the form the owner, so the component is freed with the local form and needs no
    // delete.
    TComponent* c = info->Create(&form);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClassName(), "TStringGrid");
    EXPECT_EQ(c->Owner(), &form);
    // An unknown class gives null and not an exception, so callers have to check.
    EXPECT_EQ(FindClass(u"TNoSuchThing"), nullptr);
    // Properties list ancestors' first.
    auto props = FindClass(u"TLabel")->Properties();
    ASSERT_FALSE(props.empty());
    EXPECT_EQ(props.front()->name, "Name");
    for (const char* name :
         {"TForm",      "TPanel",       "TEdit",       "TMemo",       "TComboBox",   "TListBox",     "TButton",
          "TCheckBox",  "TPageControl", "TTabSheet",   "TTreeView",   "TSplitter",   "TProgressBar", "TToolBar",
          "TStatusBar", "TImage",       "TTimer",      "TMainMenu",   "TPopupMenu",  "TMenuItem",    "TScrollBar",
          "TScrollBox", "TOpenDialog",  "TSaveDialog", "TFontDialog", "TColorDialog"})
        EXPECT_NE(FindClass(QString::fromLatin1(name)), nullptr) << name;
}

TEST(PropertyTextLists, LinesAndItemsReadAndWriteAsText)
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    SetPropTextByName(memo, u"Lines", "first\r\nsecond");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    // The list ends every line with a line break, the last one too, whereas the memo's Text gives
    // the text without a closing one.
    EXPECT_EQ(GetPropTextByName(memo, u"Lines"), "first\r\nsecond\r\n");
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    auto* combo = new TComboBox(&form);
    SetPropTextByName(combo, u"Items", "a\nb\nc");
    // The index counts from 0 and needs the items to be there already, so the order of these two
    // writes matters.
    SetPropTextByName(combo, u"ItemIndex", "2");
    EXPECT_EQ(combo->Text(), "c");
    EXPECT_NO_THROW(SetPropTextByName(combo, u"ItemIndex", "7"));  // out of range selects nothing
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(StringList, TextLinesSortingAndBounds)
{
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    // All three kinds of line break separate lines, and the one at the end does not add an empty
    // fourth line.
    list.SetText("b\r\na\rc\n");
    EXPECT_EQ(list.List(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(list.Text(), "b\r\na\r\nc\r\n");
    // Takes "b" out and puts it back at index 2 of the result, which gives a, c, b.
    list.Move(0, 2);
    EXPECT_EQ(list.List(), (QStringList{"a", "c", "b"}));
    // Sorting gives a, b, c, so "B2" goes in at 2, after "b". By character code the capital would
    // have put it first, at 0.
    list.SetSorted(true);
    EXPECT_EQ(list.Add("B2"), 2);  // case-insensitive order
    EXPECT_EQ(list.IndexOf("C"), 3);
    EXPECT_THROW(list.Strings(9), EPropertyError);
    EXPECT_THROW(list.Delete(-1), EPropertyError);
    list.BeginUpdate();
    list.Add("x");
    list.Add("y");
    // Read after the two adds, so the check below measures EndUpdate alone: it must give exactly
    // one notice for the whole batch.
    int before = changes;
    list.EndUpdate();
    EXPECT_EQ(changes, before + 1);
}

namespace {

// A value type with a text of its own, as a later layer declares one.
const TPropType& percentType()
{
    static const TPropType type{
        QStringLiteral("TPercent"),
        {[](const TObject* obj, const TPropInfo& prop) { return QString::number(prop.get(obj).toLongLong()) + u'%'; },
         [](TObject* obj, const TPropInfo& prop, const QString& text) {
             // A property that cannot be written is refused before its text is looked at.
             RequireWritable(prop);
             bool ok = text.endsWith(u'%');
             // `ok` is used twice: first for the sign, then for the number before it. "40%" gives
             // 40; "40" fails the first test, and "%" alone fails the second because no digits are
             // left.
             qint64 value = ok ? text.chopped(1).toLongLong(&ok) : 0;
             // Throwing before the setter is called is what keeps the old value.
             if (!ok)
                 throw EPropertyError(QStringLiteral("'%1' is not a percentage").arg(text));
             prop.set(obj, QVariant::fromValue(value));
         }}};
    return type;
}

class TTestGauge : public TPersistent {
    ZENTRA_CLASS
public:
    int Level() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    // Gives access to the list the gauge owns; there is no setter, so the list is changed in place
    // and not exchanged.
    TStringList* Notes() const { return m_notes.get(); }

private:
    int m_level = 0;
    std::unique_ptr<TStringList> m_notes = std::make_unique<TStringList>();
};

}  // namespace

const TClassInfo* TTestGauge::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TTestGauge, TPersistent>("TTestGauge", [](PropBuilder<TTestGauge>& b) {
        // The extra argument replaces an integer's usual text form with the percent one. Notes has
        // no setter, but a bare nullptr would not tell the template the setter's type, hence the
        // cast.
        b.Int("Level", &TTestGauge::Level, &TTestGauge::SetLevel, percentType())
            .Object("Notes", "TStringList", &TTestGauge::Notes,
                    static_cast<void (TTestGauge::*)(TStringList*)>(nullptr));
    });
    return info;
}

TEST(PropertyTypes, TextFormsComeFromThePropertysType)
{
    TTestGauge gauge;
    SetPropTextByName(&gauge, u"Level", "40%");
    EXPECT_EQ(gauge.Level(), 40);
    EXPECT_EQ(GetPropTextByName(&gauge, u"Level"), "40%");
    // The text has to follow the property's own type: a plain number would do for an ordinary
    // integer but lacks the sign here, and the level stays 40.
    EXPECT_THROW(SetPropTextByName(&gauge, u"Level", "40"), EPropertyError);
    EXPECT_EQ(gauge.Level(), 40);
    // A list of lines declared as a subclass of TStrings reads and writes as its text.
    SetPropTextByName(&gauge, u"Notes", "first\nsecond");
    EXPECT_EQ(gauge.Notes()->Count(), 2);
    EXPECT_EQ(GetPropTextByName(&gauge, u"Notes"), "first\r\nsecond\r\n");
}
