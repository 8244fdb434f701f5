/*
 * Keeps a text label's caption as stored and derives the shown one from it by mode. The record and
 * the inspector reach the same label state through the tag numbers of one schema. Reading a record
 * only fills that state, after BeforeLoad has cleared the font style; Loaded then applies the
 * anchors and shows the caption. Caption edits in the inspector and switches of the design mode
 * end in showCaption too, so the translated text never gets into CaptionText.
 */
#include "controls/element_label.h"

#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/form_elements.h"
#include "platform/format/number_text.h"

namespace zentra {

namespace {

// The cast is unchecked, so the inspector rows that use it must be applied to TLabel1 elements
// alone.
TLabel1& label(TControl& c)
{
    return static_cast<TLabel1&>(c);
}
const TLabel1& label(const TControl& c)
{
    return static_cast<const TLabel1&>(c);
}

}  // namespace

const TClassInfo* TLabel1::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TLabel1, TPanel>("TLabel1", [](PropBuilder<TLabel1>&) {});
    return info;
}

TLabel1::TLabel1(TComponent* owner) : TPanel(owner)
{
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    SetBorderStyle(bsNone);
    SetShowHint(true);
    SetAlignment(taLeftJustify);
    SetTag(1);
}

const ElementRecord& TLabel1::Record() const
{
    using L = TLabel1;
    // Built on the first call and shared by all labels, which is why the accessors take the label
    // as an argument and capture nothing.
    static const ElementRecord record(record_schema::Label(), [] {
        ElementTags t{
            GeometryTag<TControl>(1, 0),
            GeometryTag<TControl>(2, 1),
            GeometryTag<TControl>(3, 2),
            GeometryTag<TControl>(4, 3),
            TagOf<L>(
                6, [](const L& l) { return l.CaptionText; },
                [](L& l, const QVariant& v) { l.CaptionText = v.toString(); }),
            TagOf<L>(
                8, [](const L& l) { return int(l.Alignment()); },
                [](L& l, const QVariant& v) {
                    // A stored number above taCenter falls back to left alignment instead of being
                    // cast to a value outside the enumeration.
                    l.SetAlignment(v.toInt() <= taCenter ? TAlignment(v.toInt()) : taLeftJustify);
                }),
            TagOf<L>(
                9, [](const L& l) { return qint32(l.Color()); },
                [](L& l, const QVariant& v) { l.SetColor(TColor(v.toInt())); }),
        };
        // The eight font tags starting at 10 take 10 to 17, so the list resumes at 18 below.
        for (ElementTag& f : FontTags(10))
            t.push_back(std::move(f));
        const ElementTags rest{
            TagOf<L>(
                18, [](const L& l) { return l.NameText; }, [](L& l, const QVariant& v) { l.NameText = v.toString(); }),
            TagOf<L>(
                19, [](const L& l) { return l.Hint(); }, [](L& l, const QVariant& v) { l.SetHint(v.toString()); }),
            BevelTag(20, true),
            BevelTag(21, false),
            BevelWidthTag(22),
            BorderWidthTag(23),
            TagOf<L>(
                24, [](const L& l) { return l.ExclZone; }, [](L& l, const QVariant& v) { l.ExclZone = v.toInt(); }),
        };
        t.insert(t.end(), rest.begin(), rest.end());
        return t;
    }());
    return record;
}

const ElementInspector& TLabel1::Inspector() const
{
    const RecordSchema& s = record_schema::Label();
    // A row is addressed by its position here, not by its tag: the caption is row 0 although its
    // tag is 6. Inserting a row shifts the index of those after it. The font row is given no
    // setter.
    static const ElementInspector inspector{{
        FieldRow(
            s.Row(6), [](const TControl& c) { return label(c).CaptionText; },
            [](TControl& c, const QString& text) { label(c).SetCaptionText(text); }),
        GeometryRow(s.Row(1), 0),
        GeometryRow(s.Row(2), 1),
        GeometryRow(s.Row(3), 2),
        GeometryRow(s.Row(4), 3),
        ChoiceRow(
            s.Row(8), {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")},
            [](const TControl& c) { return int(label(c).Alignment()); },
            [](TControl& c, int v) { label(c).SetAlignment(TAlignment(v)); }),
        FieldRow(s.Row(10), [](const TControl& c) { return c.Font()->Name(); }, {}),
        FieldRow(
            s.Row(9), [](const TControl& c) { return ColorToString(c.Color()); },
            [](TControl& c, const QString& text) {
                try {
                    c.SetColor(StringToColor(text));
                } catch (const std::exception&) {
                    // a name that is no colour leaves the colour as it was
                }
            }),
        FieldRow(
            s.Row(18), [](const TControl& c) { return label(c).NameText; },
            [](TControl& c, const QString& text) { label(c).NameText = text; }),
        FieldRow(
            s.Row(19), [](const TControl& c) { return c.Hint(); },
            [](TControl& c, const QString& text) { c.SetHint(text); }),
        ChoiceRow(
            s.Row(20), BevelChoices(), [](const TControl& c) { return int(label(c).BevelInner()); },
            [](TControl& c, int v) { label(c).SetBevelInner(TBevelCut(v)); }),
        ChoiceRow(
            s.Row(21), BevelChoices(), [](const TControl& c) { return int(label(c).BevelOuter()); },
            [](TControl& c, int v) { label(c).SetBevelOuter(TBevelCut(v)); }),
        FieldRow(
            s.Row(22), [](const TControl& c) { return QString::number(label(c).BevelWidth()); },
            [](TControl& c, const QString& text) {
                // The lower bound of 1 matches the bevel width tag, which raises a range error
                // below 1 on reading: an entered 0 is kept as 1, so the saved record can be read
                // back.
                label(c).SetBevelWidth(std::max(1, int(StrToInt64Safe(text, 1))));
            }),
        FieldRow(
            s.Row(23), [](const TControl& c) { return QString::number(label(c).BorderWidth()); },
            [](TControl& c, const QString& text) { label(c).SetBorderWidth(int(StrToInt64Safe(text, 1))); }),
        ChoiceRow(
            s.Row(24), {QStringLiteral("No"), QStringLiteral("Yes")},
            [](const TControl& c) { return label(c).ExclZone; }, [](TControl& c, int v) { label(c).ExclZone = v; }),
    }};
    return inspector;
}

void TLabel1::BeforeLoad()
{
    // Starts from a plain style, so a record that lacks some of the style tags does not inherit
    // bold or italic from the font the label had before.
    Font()->SetStyle(0);
}

void TLabel1::Loaded()
{
    // Anchoring left and right together makes the width follow the parent's. This runs on loading;
    // the inspector's row for tag 24 only changes the number.
    if (ExclZone == 1)
        SetAnchors(AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
    showCaption();
}

void TLabel1::SetCaptionText(const QString& text)
{
    CaptionText = text;
    showCaption();
}

void TLabel1::showCaption()
{
    // The caption is translated into the language of the form's session; a label outside
    // a form shows it as written.
    auto* form = dynamic_cast<TDForm*>(Owner());
    SetCaption(Designing() ? CaptionText : TranslateText(form ? form->Session() : nullptr, CaptionText));
}

void TLabel1::SetDesigning(bool on)
{
    // A runtime label (negative Tag) leaves before the flag is set, so Designing() stays false for
    // it and it keeps its translated caption, border and enabled state while the form is designed.
    if (Tag() < 0)
        return;
    // The flag has to change before showCaption below, which reads Designing() to choose between
    // the stored and the translated text.
    TDesignable::SetDesigning(on);
    SetBorderStyle(on ? bsSingle : bsNone);
    if (on) {
        SetBevelInner(bvNone);
        SetBevelOuter(bvNone);
    }
    SetEnabled(on);
    showCaption();
}

TLabel1* TLabel1::Duplicate() const
{
    // The copy gets the same owner, and from the constructor Tag 1, so it is stored with the form
    // even when this label is not. NameText, the hint, ExclZone and the bevels are not carried
    // over. With Top 40 and Height 20 the copy lands at Top 60.
    auto* copy = new TLabel1(Owner());
    copy->SetParent(Parent());
    copy->CaptionText = CaptionText;
    copy->SetCaption(Caption());
    copy->SetColor(Color());
    copy->SetAlignment(Alignment());
    copy->SetFont(Font());
    copy->SetBounds(Left(), Top() + Height(), Width(), Height());
    copy->SetVisible(true);
    return copy;
}

}  // namespace zentra
