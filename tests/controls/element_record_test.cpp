// The records of the designable elements: what each class writes it reads back equal,
// tags it does not know are skipped by their size, and each class's fix-ups after reading.

#include "controls/element_component.h"
#include "controls/element_label.h"
#include "controls/element_media.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "platform/ui/forms.h"
#include "platform/ui/glow_button.h"
#include "platform/ui/menus.h"
#include "script/script_error.h"
#include "storage/resources/res_stream.h"
#include "tests/controls/record_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace zentra {
namespace {

using test::RecordBytes;

// One element kind: how to make one on a form, and values a test sets before writing.
struct KindCase {
    // Goes into failure messages only; tests that want one particular case pick it by its index in
    // kinds().
    const char* name;
    // The new element gets `owner` as its owner, and the tests keep plain pointers to it without
    // deleting it.
    std::function<TControl*(TComponent* owner)> make;
    std::function<void(TControl&)> fill;
    // Set for the navigator, whose command texts are completed on reading. The round trip then
    // compares the second writing with a third instead of the first with the second.
    bool normalised = false;  // reading changes what was written
};

// Gives the element's record, kind word included, or an empty array when the element writes
// nothing, as a label with a negative tag does. The cast is to a reference, so a control that is
// not a TDesignable throws std::bad_cast here instead of passing on a null pointer.
QByteArray written(const TControl& element)
{
    TRes res;
    dynamic_cast<const TDesignable&>(element).SaveToRes(res);
    return res.Memory();
}

// Reads a record into a new element of the case's class on `form`.
TControl* readBack(const KindCase& c, TForm& form, const QByteArray& bytes, qint32 version = 2)
{
    // The version has to be set before anything is loaded, because it decides how wide the
    // integers are: version 1 records hold them in two bytes.
    TRes res(bytes);
    res.Version = version;
    TControl* element = c.make(&form);
    // The element gets its parent before the load, so the fix-ups that run at the end of reading
    // already find it standing on a form.
    element->SetParent(&form);
    // LoadFromRes starts after the kind word, so the caller must take that word off the stream
    // first. Comparing it with RecordKind() also catches a record handed to the wrong case.
    const quint16 kind = res.ReadKindWord();
    EXPECT_EQ(kind, dynamic_cast<TDesignable*>(element)->RecordKind()) << c.name;
    dynamic_cast<TDesignable*>(element)->LoadFromRes(res);
    // `bytes` must therefore be exactly one record: anything after its end word fails this check,
    // and so does a reader that stops early.
    EXPECT_EQ(res.Position(), res.Size()) << c.name << ": the reader stops at the end word";
    return element;
}

// Wraps the constructor of T as a function, so that classes with nothing but a base in common can
// stand in one table. T needs a constructor that takes the owner alone.
template <class T>
std::function<TControl*(TComponent*)> maker()
{
    return [](TComponent* owner) -> TControl* { return new T(owner); };
}

// The order is part of the contract. Tests address cases by position: 0 label, 1 progress bar, 2
// progress memo, 3 splitter, 6 navigator, 7 component, 8 notes. A new kind belongs at the end; one
// put in between would make those tests cast an element to the wrong class.
const std::vector<KindCase>& kinds()
{
    // Built on the first call and kept for the whole run, so references to the table or to a case
    // stay valid between calls.
    static const std::vector<KindCase> cases{
        {"label", maker<TLabel1>(),
         [](TControl& c) {
             // The static casts in the fill functions hold because each fill is only given an
             // element that its own case made.
             auto& l = static_cast<TLabel1&>(c);
             l.SetBounds(10, 20, 150, 18);
             l.CaptionText = QStringLiteral("Πελάτης \"A\"");
             l.SetAlignment(taRightJustify);
             l.SetColor(0x00FFEEDD);
             l.Font()->SetName(QStringLiteral("Tahoma"));
             l.Font()->SetColor(0x0000FF);
             l.Font()->SetStyle(FontStyle(fsBold) | FontStyle(fsUnderline));
             l.NameText = QStringLiteral("second");
             l.SetHint(QStringLiteral("a hint"));
             l.SetBevelInner(bvLowered);
             l.SetBevelOuter(bvRaised);
             l.SetBevelWidth(2);
             l.SetBorderWidth(3);
             l.ExclZone = 1;
         }},
        {"progress bar", maker<TProgBar1>(), [](TControl& c) { c.SetBounds(5, 6, 200, 18); }},
        {"progress memo", maker<TProgMemo1>(),
         [](TControl& c) {
             c.SetBounds(5, 6, 200, 80);
             c.SetName(QStringLiteral("Progress"));
         }},
        {"splitter", maker<TSplitter1>(),
         [](TControl& c) {
             c.SetAlign(alTop);
             c.SetName(QStringLiteral("Split1"));
         }},
        {"toolbar", maker<TToolBar1>(),
         [](TControl& c) {
             c.SetAlign(alBottom);
             c.SetName(QStringLiteral("Tools"));
         }},
        {"media player", maker<TMediaPlayer1>(),
         [](TControl& c) {
             c.SetName(QStringLiteral("Player"));
             c.SetBounds(1, 2, 150, 20);
         }},
        {"navigator", maker<TNav>(),
         [](TControl& c) {
             auto& n = static_cast<TNav&>(c);
             // The kind comes first because it fills the slots with its standard commands. Slot 7
             // is changed afterwards, or its own texts could be overwritten.
             n.SetKind(11);
             // This command already has its parentheses, so reading leaves it alone, while a bare
             // one such as "call BrowseNext" gets "()" added. The semicolon, the quotes and the
             // Greek letters inside the argument have to come back unchanged.
             n.Slots[7].Command = QStringLiteral("call message(\"ένα; δύο\")");
             n.Slots[7].Caption = QStringLiteral("Say");
             n.Slots[7].Visible = 1;
             n.Slots[7].Web = 1;
             n.SetName(QStringLiteral("Bar"));
             // The button's name belongs to the button object and not to the slot, so it is set,
             // and later checked, through Button(7).
             n.Button(7)->SetName(QStringLiteral("SayButton"));
             n.SetBevelWidth(2);
             n.SetColor(0x00C0C0C0);
         },
         true},
        {"component", maker<TZComponent>(),
         [](TControl& c) {
             auto& z = static_cast<TZComponent&>(c);
             z.SetBounds(10, 10, 120, 60);
             z.ElementName = QStringLiteral("Box");
             // InnerClass has to be known before CreateInner builds the control from it, and
             // Inner() can only be used after that call. The element name set above becomes the
             // name of the inner control.
             z.InnerClass = QStringLiteral("TPanel");
             z.CreateInner();
             z.Inner()->SetCaption(QStringLiteral("Inside"));
             z.Inner()->SetColor(0x0000FF00);
         }},
        {"notes", maker<TNoteFrame>(),
         [](TControl& c) {
             c.SetBounds(0, 300, 400, 150);
             c.SetAlign(alBottom);
         }},
    };
    return cases;
}

// Compares whole records byte by byte, so each stored value takes part without being listed here.
// A value missing from both writings would not show up this way, which is why the next test looks
// at single properties.
TEST(ElementRecord, EveryKindReadsBackWhatItWrote)
{
    for (const KindCase& c : kinds()) {
        TForm form(nullptr);
        TControl* element = c.make(&form);
        element->SetParent(&form);
        c.fill(*element);
        const QByteArray bytes = written(*element);
        // The copy goes on a form of its own. On the first form a second progress bar would be
        // refused, and the names would clash with those of the source.
        TForm other(nullptr);
        TControl* back = readBack(c, other, bytes);
        if (c.normalised) {
            // Reading completes the bar's command texts; what it wrote then stays as it is.
            const QByteArray again = written(*back);
            // Keeps the flag honest: should reading stop changing this record, the case fails here
            // and `normalised` has to be dropped from it.
            EXPECT_NE(again, bytes) << c.name;
            TForm third(nullptr);
            EXPECT_EQ(written(*readBack(c, third, again)), again) << c.name;
        } else {
            EXPECT_EQ(written(*back), bytes) << c.name;
        }
    }
}

TEST(ElementRecord, ValuesSurviveTheRoundTrip)
{
    TForm form(nullptr);
    const auto& cases = kinds();
    // The source form lives only as long as this call, while the element returned stands on the
    // outer `form`. The references taken below therefore stay valid to the end of the test, and
    // nothing they show can come from the source element.
    auto roundTrip = [&](size_t index) {
        TForm source(nullptr);
        TControl* element = cases[index].make(&source);
        element->SetParent(&source);
        cases[index].fill(*element);
        return readBack(cases[index], form, written(*element));
    };
    const auto& label = static_cast<TLabel1&>(*roundTrip(0));
    EXPECT_EQ(label.CaptionText, QStringLiteral("Πελάτης \"A\""));
    EXPECT_EQ(label.Font()->Style(), FontStyle(fsBold) | FontStyle(fsUnderline));
    // The fill sets no anchors, so this set is worked out by the label itself.
    EXPECT_EQ(label.Anchors(), AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));

    const auto& nav = static_cast<TNav&>(*roundTrip(6));
    EXPECT_EQ(nav.Slots[2].Command, "call BrowseNext()");  // "()" added on reading
    EXPECT_EQ(nav.Slots[7].Command, QStringLiteral("call message(\"ένα; δύο\")"));
    EXPECT_EQ(nav.Slots[9].Key, "F4");
    EXPECT_EQ(nav.Button(7)->Name(), "SayButton");

    const auto& component = static_cast<TZComponent&>(*roundTrip(7));
    ASSERT_NE(component.Inner(), nullptr);
    EXPECT_EQ(component.Inner()->ClassName(), "TPanel");
    EXPECT_EQ(component.Inner()->Caption(), "Inside");
    EXPECT_EQ(component.Inner()->Color(), 0x0000FF00);
    // One element name gives two component names: the inner panel takes "Box" as it is, and the
    // wrapper puts the class in front, "TPanel" + "_" + "Box". The two have to differ, since both
    // live on one form.
    EXPECT_EQ(component.Inner()->Name(), "Box");
    EXPECT_EQ(component.Name(), "TPanel_Box");
    // After reading, the inner control is the one on show and its wrapper is hidden.
    EXPECT_TRUE(component.Inner()->Visible());
    EXPECT_FALSE(component.Visible());

    const auto& notes = static_cast<TNoteFrame&>(*roundTrip(8));
    // The case gives the frame no name, so this is the one it has on its own.
    EXPECT_EQ(notes.Name(), "_NOTES1");
    EXPECT_EQ(notes.Align(), alBottom);
}

TEST(ElementRecord, UnknownTagsAreSkippedByTheirSize)
{
    // Every kind has its geometry or name under one of its first tags: an unknown value
    // and a stray kind word before it must not keep it from being read.
    for (const KindCase& c : kinds()) {
        TForm probe(nullptr);
        TControl* element = c.make(&probe);
        const auto* designable = dynamic_cast<TDesignable*>(element);
        // Only the first field of the schema is tested, so a kind with an empty schema could not
        // be listed in kinds().
        const RecordField& first = designable->Record().Schema().fields.front();
        RecordBytes record(designable->RecordKind());
        // A payload of 300 bytes does not fit a size of one byte, so a reader that takes only the
        // low byte of the size would land inside the filler. The lone word after it has to be
        // passed over as well.
        record.raw(9000, QByteArray(300, 'x')).word(12345);
        if (first.kind == ValueKind::Str)
            record.text(first.tag, "Known");
        else if (first.kind == ValueKind::Byte)
            record.byte(first.tag, 2);
        else
            record.int32(first.tag, 77);
        TForm form(nullptr);
        TControl* back = readBack(c, form, record.end());
        // The schema comes from the probe but reads the other element: a field's getter takes the
        // element as its argument, so it works for each object of that class. The probe's form
        // must stay alive until here.
        const QVariant value = designable->Record().Find(first.tag)->get(*back);
        if (first.kind == ValueKind::Str)
            EXPECT_EQ(value.toString(), "Known") << c.name;
        else if (first.kind == ValueKind::Byte)
            EXPECT_EQ(value.toInt(), 2) << c.name;
        else
            EXPECT_EQ(value.toInt(), 77) << c.name;
    }
}

TEST(ElementRecord, FirstVersionRecordsHoldTwoByteIntegers)
{
    // Tags 1 to 4 are top, left, width and height, in that order. The four values all differ, so
    // two swapped fields would show. The trailing 1 is the version; under the default of 2 the
    // same tags would be read as wider integers.
    TForm form(nullptr);
    const auto* bar = static_cast<TProgBar1*>(
        readBack(kinds()[1], form, RecordBytes(10018).int16(1, 12).int16(2, 34).int16(3, 250).int16(4, 16).end(), 1));
    EXPECT_EQ(bar->Top(), 12);
    EXPECT_EQ(bar->Left(), 34);
    EXPECT_EQ(bar->Width(), 250);
    EXPECT_EQ(bar->Height(), 16);
}

TEST(ElementRecord, FixUpsAfterReading)
{
    TForm form(nullptr);
    form.SetColor(0x00123456);
    // The record holds only an alignment and a name. Everything checked below is set by the
    // splitter after reading: a height of 10 when it lies across the form, a width of 5 when it
    // stands upright, and the form's own colour. The two splitters share the form, hence the names
    // S1 and S2.
    auto* top = static_cast<TSplitter1*>(readBack(kinds()[3], form, RecordBytes(11003).byte(1, 1).text(2, "S1").end()));
    EXPECT_EQ(top->Align(), alTop);
    EXPECT_EQ(top->Height(), 10);
    EXPECT_EQ(top->MinSize(), 100);
    EXPECT_EQ(top->Color(), 0x00123456);
    auto* left =
        static_cast<TSplitter1*>(readBack(kinds()[3], form, RecordBytes(11003).byte(1, 3).text(2, "S2").end()));
    EXPECT_EQ(left->Width(), 5);

    // With nothing but a name in the record, the memo still has to come up empty and with its
    // vertical scroll bar.
    auto* memo = static_cast<TProgMemo1*>(readBack(kinds()[2], form, RecordBytes(10019).text(5, "Memo").end()));
    EXPECT_EQ(memo->Lines()->Count(), 0);
    EXPECT_EQ(memo->ScrollBars(), ssVertical);

    // A bar without a count shows 19 slots; the star placeholder is not stored.
    auto* nav = static_cast<TNav*>(readBack(kinds()[6], form, RecordBytes(10016).text(5, "call BrowseFirst").end()));
    EXPECT_EQ(nav->ButtonCount, 19);
    EXPECT_EQ(nav->Slots[0].Command, "call BrowseFirst()");
    EXPECT_EQ(nav->Slots[0].Picture, "star.bmp");
    TForm again(nullptr);
    auto* reread = static_cast<TNav*>(readBack(kinds()[6], again, written(*nav)));
    EXPECT_EQ(reread->Slots[0].Picture, "star.bmp");
    // The length is passed because the sequence contains zero bytes, and a plain C string would
    // end at the first of them.
    EXPECT_TRUE(written(*nav).contains(QByteArray("\x07\x00\x01\x00\x00\x00\x00", 7))) << "an empty picture text";
}

TEST(ElementRecord, OutOfRangeValuesRaise)
{
    // Each text under tag 5 is the command of one more slot. Twenty of them are more than a bar
    // takes, so the load has to raise.
    RecordBytes tooMany(10016);
    for (int i = 0; i < 20; ++i)
        tooMany.text(5, "x");
    const QByteArray cases[] = {
        tooMany.end(),
        RecordBytes(10016).int32(16, 0).end(),  // bevel width below 1
        RecordBytes(10017).int32(22, 0).end(),
    };
    for (const QByteArray& bytes : cases) {
        TForm form(nullptr);
        TRes res(bytes);
        const quint16 kind = res.ReadKindWord();
        // A kind word other than 10016 makes a label, so a record of a third class needs its own
        // branch here. The pointer is declared after the form and so is destroyed first, while its
        // owner still exists.
        std::unique_ptr<TControl> element(kind == 10016 ? static_cast<TControl*>(new TNav(&form))
                                                        : static_cast<TControl*>(new TLabel1(&form)));
        EXPECT_THROW(dynamic_cast<TDesignable*>(element.get())->LoadFromRes(res), ERangeError);
    }
}

TEST(ElementRecord, ALabelWithANegativeTagIsNotStored)
{
    TForm form(nullptr);
    TLabel1 label(&form);
    // Not even the kind word is written for such a label, so whoever joins records together gets
    // no bytes at all for it.
    label.SetTag(-1);
    EXPECT_TRUE(written(label).isEmpty());
}

TEST(ElementRecord, NavigatorButtonsShareTheirBorders)
{
    TForm form(nullptr);
    TNav nav(&form);  // without a parent, so its alignment does not resize it
    nav.SetKind(3);
    nav.SetAlign(alNone);
    // Neighbours overlap by one pixel, so n buttons of width w take n*w - (n - 1) pixels. For 15
    // buttons 20 gives 286, while 21 would give 301 and no longer fit into 300. Unaligned, the bar
    // shrinks to what its buttons use.
    nav.SetBounds(0, 0, 300, 29);
    // 15 buttons on 300 pixels: 20 wide each, 286 used; the 14 spare pixels push 14 of
    // the following buttons one pixel further, spread from the middle.
    EXPECT_EQ(nav.Width(), 286);
    // An aligned bar keeps the full 300 pixels, so the 14 spare ones have to be spread. The bounds
    // are set again because the width was cut to 286 above.
    nav.SetAlign(alTop);
    nav.SetBounds(0, 0, 300, 29);
    std::vector<int> lefts;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(nav.Button(i)->Width(), 20) << i;
        lefts.push_back(nav.Button(i)->Left());
    }
    EXPECT_EQ(lefts.front(), 0);
    // A step of 19 is a shared border and 20 a shared border plus one spare pixel. Over the 14
    // steps that makes 14 * 19 + 13 = 279 for the last button's left edge.
    int shifted = 0;
    for (int i = 1; i < 15; ++i) {
        const int step = lefts[size_t(i)] - lefts[size_t(i - 1)];
        EXPECT_TRUE(step == 19 || step == 20) << i;
        shifted += step - 19;
    }
    // 14 of the 15 positions after a button move on by one: 13 of them lie before the last button.
    EXPECT_EQ(shifted, 13);
    EXPECT_EQ(nav.Width(), 300);
    EXPECT_EQ(lefts[8] - lefts[7], 19) << "the middle button gives no spare pixel";
}

TEST(ElementRecord, NavigatorHintsAndCurrentButton)
{
    TForm form(nullptr);
    TNav nav(&form);
    nav.SetKind(1, QStringLiteral("CUSTOMER"), QStringLiteral("CUSTOMER_E.FM"));
    // The button's hint is the slot's hint with the shortcut added in brackets; the slot itself
    // keeps the bare "New record", as the checks after the move show.
    EXPECT_EQ(nav.Button(4)->Hint(), "New record (Ctrl+N)");
    EXPECT_EQ(nav.Slots[4].Command, "call OpenFormTop(\"ptAppend\",\"CUSTOMER_E.FM\",\"CUSTOMER\",1,\"?=CUSTOMER\")");
    // Far more steps than needed, to show that the current button stops at either end and does not
    // wrap around.
    for (int i = 0; i < 30; ++i)
        nav.StepCurrent(+1);
    EXPECT_EQ(nav.Current, nav.ButtonCount - 1);
    for (int i = 0; i < 30; ++i)
        nav.StepCurrent(-1);
    EXPECT_EQ(nav.Current, 0);
    nav.Current = 4;
    // Moving swaps the slot with its neighbour, and Current follows the moved button from 4 to 5,
    // so a repeated move carries the same button on.
    nav.MoveButton(+1);
    EXPECT_EQ(nav.Current, 5);
    EXPECT_EQ(nav.Slots[5].Hint, "New record");
    EXPECT_EQ(nav.Slots[4].Hint, "Modify record");
}

// The inspector lists what the record stores: each row with a value is a row of its own
// kind's schema, by caption and kind, so the designer and the file name a property alike.
TEST(ElementInspector, EveryRowWithAValueIsARowOfTheElementsSchema)
{
    for (const KindCase& c : kinds()) {
        TForm form(nullptr);
        // The elements are used as constructed, with neither parent nor fill, so the rows must be
        // available for a bare element.
        const auto* element = dynamic_cast<TDesignable*>(c.make(&form));
        const RecordSchema& schema = element->Record().Schema();
        for (const ElementRow& row : element->Inspector().rows) {
            if (!row.get)
                continue;  // a heading
            // Caption and kind must both match on the same field. The check runs one way only: a
            // stored field without a row in the inspector is allowed.
            const bool found = std::any_of(schema.fields.begin(), schema.fields.end(), [&](const RecordField& f) {
                return f.caption == row.caption && f.inspector == row.kind;
            });
            EXPECT_TRUE(found) << c.name << ": " << row.caption.toStdString();
        }
    }
}

TEST(ElementInspector, RowsShowAndSetTheElement)
{
    TForm form(nullptr);
    TLabel1 a(&form), b(&form);
    const int position = a.InspectorRow(QStringLiteral("Position"));
    ASSERT_GE(position, 0);
    // The row index is looked up on one label and applied to every element in the list, which
    // works because both are of the same class.
    TDesignable::SetInspectorValue({&a, &b}, position, QStringLiteral("Center"));
    EXPECT_EQ(a.Alignment(), taCenter);
    EXPECT_EQ(b.Alignment(), taCenter);
    EXPECT_EQ(a.InspectorValues().at(position), "Center");
    const int top = a.InspectorRow(QStringLiteral("Top"));
    a.SetTop(40);
    TDesignable::SetInspectorValue({&a}, top, QStringLiteral("not a number"));
    EXPECT_EQ(a.Top(), 40) << "a text that is no number keeps the value";
    TDesignable::SetInspectorValue({&a}, a.InspectorRow(QStringLiteral("Caption")), QStringLiteral("A_USERS_MESSAGE"));
    EXPECT_EQ(a.CaptionText, "A_USERS_MESSAGE");

    TSplitter1 first(&form), second(&form);
    first.SetName(QStringLiteral("One"));
    // Names are unique within a form, and classes differ in how they refuse a taken one: the
    // splitter raises, while the toolbar below raises nothing and simply does not take the name.
    EXPECT_ANY_THROW(TDesignable::SetInspectorValue({&second}, second.InspectorRow("Name"), QStringLiteral("One")));
    TToolBar1 tools(&form);
    EXPECT_NO_THROW(TDesignable::SetInspectorValue({&tools}, tools.InspectorRow("Name"), QStringLiteral("One")));
    EXPECT_NE(tools.Name(), "One");
}

TEST(ElementRecord, OneProgressBarPerForm)
{
    TForm form(nullptr);
    TProgBar1 first(&form);
    // The refusal comes from the constructor, so the second bar never comes into being and the
    // first stays the only one.
    EXPECT_ANY_THROW(TProgBar1 second(&form));
}

TEST(ElementRecord, DuplicatedLabelStandsBelowTheSource)
{
    TForm form(nullptr);
    auto* label = new TLabel1(&form);
    label->SetParent(&form);
    label->SetBounds(10, 20, 100, 18);
    // The copy starts where the source ends: top 20 + height 18 = 38, with the same left edge and
    // the same parent.
    TLabel1* copy = label->Duplicate();
    EXPECT_EQ(copy->Left(), 10);
    EXPECT_EQ(copy->Top(), 38);
    EXPECT_EQ(copy->Parent(), &form);
}

}  // namespace
}  // namespace zentra
