/*
 * Supplies the common parts from which elements build their records and inspector rows, and the
 * steps that run them. A tag or a row is a pair of functions taking the control as an argument, so
 * one table can serve many elements. Loading prepares the element, reads its tags, shows it and
 * then lets it do its fix-ups; saving wraps the same tags between a kind word and an end tag. The
 * inspector side addresses rows by position, so values, captions and setters must keep one order.
 */
#include "controls/element_contract.h"

#include "forms/data_panel.h"
#include "platform/base/exception.h"
#include "platform/format/number_text.h"
#include "platform/ui/control.h"
#include "platform/ui/ext_controls.h"
#include "script/script_error.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/schema_model.h"

#include <array>

namespace zentra {

namespace {

// The order top, left, width, height gives the index "which" its meaning in GeometryRow and
// setGeometry; it must be 0 to 3.
std::array<int, 4> geometryOf(const TControl& c)
{
    return {c.Top(), c.Left(), c.Width(), c.Height()};
}

void setGeometry(TControl& c, int which, int value)
{
    std::array<int, 4> v = geometryOf(c);
    v[size_t(which)] = value;
    // SetBounds takes left before top, hence the swapped first two. With top 10, left 20, width 50
    // and height 30, setting index 2 to 80 calls SetBounds(20, 10, 80, 30).
    c.SetBounds(v[1], v[0], v[2], v[3]);
}

}  // namespace

ElementTag NameTag(quint16 tag)
{
    return {tag, [](const TControl& c) { return QVariant(c.Name()); },
            [](TControl& c, const QVariant& v, int) { c.SetName(v.toString()); }};
}

ElementTag AlignTag(quint16 tag)
{
    return {tag, [](const TControl& c) { return QVariant(int(c.Align())); },
            [](TControl& c, const QVariant& v, int) {
                const int align = v.toInt();
                // A stored number outside the known alignments falls back to alNone, so no invalid
                // enum value reaches the control.
                c.SetAlign(align >= alNone && align <= alClient ? TAlign(align) : alNone);
            }};
}

ElementRow FieldRow(const RecordField& field, std::function<QString(const TControl&)> get,
                    std::function<void(TControl&, const QString&)> set)
{
    return {field.caption, field.inspector, std::move(get), std::move(set)};
}

ElementRow GeometryRow(const RecordField& field, int which)
{
    return FieldRow(
        field, [which](const TControl& c) { return QString::number(geometryOf(c)[size_t(which)]); },
        [which](TControl& c, const QString& text) {
            // The present value is the fallback, so text that is not a number leaves the bounds as
            // they were.
            setGeometry(c, which, int(StrToInt64Safe(text, geometryOf(c)[size_t(which)])));
        });
}

ElementTags PlaceTags()
{
    return {GeometryTag<TControl>(1, 0), GeometryTag<TControl>(2, 1), GeometryTag<TControl>(3, 2),
            GeometryTag<TControl>(4, 3), AlignTag(5)};
}

// The callback "placed" may be empty. It runs after a change of alignment only, not after the four
// geometry rows.
std::vector<ElementRow> PlaceRows(const RecordSchema& schema, std::function<void(TControl&)> placed)
{
    return {GeometryRow(schema.Row(1), 0), GeometryRow(schema.Row(2), 1), GeometryRow(schema.Row(3), 2),
            GeometryRow(schema.Row(4), 3),
            ChoiceRow(
                schema.Row(5), AlignChoices(), [](const TControl& c) { return int(c.Align()); },
                [placed](TControl& c, int v) {
                    c.SetAlign(TAlign(v));
                    if (placed)
                        placed(c);
                })};
}

ElementRow NameRow(const RecordField& field)
{
    return FieldRow(
        field, [](const TControl& c) { return c.Name(); }, [](TControl& c, const QString& text) { c.SetName(text); });
}

// With neither getter nor setter, the row shows an empty value in InspectorValues and
// SetInspectorValue passes it over.
ElementRow HeadingRow(const QString& caption)
{
    return {caption, InspectorKind::Text, {}, {}};
}

ElementRow ChoiceRow(const RecordField& field, const QStringList& choices, std::function<int(const TControl&)> get,
                     std::function<void(TControl&, int)> set)
{
    return {field.caption, field.inspector,
            [choices, get](const TControl& c) {
                const int value = get(c);
                // A value outside the list is shown as its number instead of a caption.
                return value >= 0 && value < choices.size() ? choices.at(value) : QString::number(value);
            },
            [choices, set](TControl& c, const QString& text) {
                // The caption is tried first, with exact case, then the text as a number. With the
                // alignment choices "Left" and "3" both give 3, while "9" or an unknown word
                // changes nothing.
                int index = int(choices.indexOf(text));
                if (index < 0)
                    index = int(StrToInt64Safe(text, -1));
                if (index >= 0 && index < choices.size())
                    set(c, index);
            },
            choices};
}

const QStringList& AlignChoices()
{
    // The position of a caption is the value PlaceRows casts to TAlign, so the order here must
    // follow that enum.
    static const QStringList choices{QStringLiteral("Free"), QStringLiteral("Top"),   QStringLiteral("Down"),
                                     QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Client")};
    return choices;
}

// TDesignable is not itself a control, so this casts across to the other base of the object. A
// class that mixes it in without TControl gets std::bad_cast.
TControl& TDesignable::Self()
{
    return dynamic_cast<TControl&>(*this);
}

const TControl& TDesignable::Self() const
{
    return dynamic_cast<const TControl&>(*this);
}

// A read fault is thrown before the element is shown or Loaded runs; tags applied up to then keep
// their effect.
void TDesignable::LoadFromRes(TRes& res)
{
    BeforeLoad();
    TControl& self = Self();
    // A plain element holds no nested records: a kind word among its tags is read over.
    if (const std::optional<EReadError> fault = Record().Read(res, self, [](quint16) { return true; }))
        throw *fault;
    // Loaders create elements hidden; a read element shows unless its fix-ups hide it.
    self.SetVisible(true);
    Loaded();
}

// An element that is not stored writes nothing at all, not even its kind word.
void TDesignable::SaveToRes(TRes& res) const
{
    if (!Stored())
        return;
    res.WriteKindWord(RecordKind());
    Record().Write(res, Self());
    res.WriteEndTag();
}

// Rows without a getter still add an empty text, so the position in the list equals the row
// number.
QStringList TDesignable::InspectorValues() const
{
    QStringList values;
    for (const ElementRow& row : Inspector().rows)
        values << (row.get ? row.get(Self()) : QString());
    return values;
}

// The row number is looked up in each element's own inspector. Elements where it is out of range
// or cannot be set are skipped, and the others still change.
void TDesignable::SetInspectorValue(const std::vector<TDesignable*>& selected, int row, const QString& text)
{
    for (TDesignable* element : selected) {
        const auto& rows = element->Inspector().rows;
        if (row >= 0 && row < int(rows.size()) && rows[size_t(row)].set)
            rows[size_t(row)].set(element->Self(), text);
    }
}

// The first match wins. The -1 for an unknown caption can go straight to SetInspectorValue, which
// ignores it.
int TDesignable::InspectorRow(const QString& caption) const
{
    const auto& rows = Inspector().rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].caption.compare(caption, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TDesignable* AsDesignable(TControl* control)
{
    return dynamic_cast<TDesignable*>(control);
}

}  // namespace zentra

namespace zentra {

// Takes a run of tags from "first" on: with 10, the name is 10, colour 11, size 12 and height 13,
// and the styles follow from 14 by their enum value.
ElementTags FontTags(quint16 first)
{
    ElementTags tags{
        {first, [](const TControl& c) { return QVariant(c.Font()->Name()); },
         [](TControl& c, const QVariant& v, int) {
             // An empty name or "System" keeps the font name the control already has.
             if (v.toString() != u"System" && !v.toString().isEmpty())
                 c.Font()->SetName(v.toString());
         }},
        {quint16(first + 1), [](const TControl& c) { return QVariant(qint32(c.Font()->Color())); },
         [](TControl& c, const QVariant& v, int) { c.Font()->SetColor(TColor(v.toInt())); }},
        {quint16(first + 2), [](const TControl& c) { return QVariant(c.Font()->Size()); },
         [](TControl& c, const QVariant& v, int) { c.Font()->SetSize(v.toInt()); }},
        {quint16(first + 3), [](const TControl& c) { return QVariant(c.Font()->Height()); },
         [](TControl& c, const QVariant& v, int) {
             if (v.toInt() != 0)
                 c.Font()->SetHeight(v.toInt());
         }},
    };
    for (int s = fsBold; s <= fsStrikeOut; ++s) {
        const TFontStyles bit = FontStyle(TFontStyle(s));
        tags.push_back({quint16(first + 4 + s),
                        [bit](const TControl& c) { return QVariant((c.Font()->Style() & bit) ? 1 : 0); },
                        [bit](TControl& c, const QVariant& v, int) {
                            // A stored 1 adds its style, but a 0 does not remove one. A control
                            // whose font starts with a style must have it cleared before reading,
                            // for which BeforeLoad comes early enough.
                            if (v.toInt() != 0)
                                c.Font()->SetStyle(c.Font()->Style() | bit);
                        }});
    }
    return tags;
}

}  // namespace zentra

namespace zentra {

// A key field named on the group wins over the key of its first table. The result is empty when
// there is neither, so callers must allow for that.
QString GroupKeyField(const TDataPanel& group)
{
    if (!group.KeyFieldName().isEmpty())
        return group.KeyFieldName();
    const TSTable* table = group.TableAt(0);
    return table && table->keyField ? table->keyField->name : QString();
}

}  // namespace zentra

namespace zentra {

// The cast to TPanel is unchecked: this tag and the two width tags below belong only in records of
// panel classes.
ElementTag BevelTag(quint16 tag, bool inner)
{
    return {tag,
            [inner](const TControl& c) {
                const auto& p = static_cast<const TPanel&>(c);
                return QVariant(int(inner ? p.BevelInner() : p.BevelOuter()));
            },
            [inner](TControl& c, const QVariant& v, int) {
                auto& p = static_cast<TPanel&>(c);
                // Out of range numbers are pulled to the nearest end, so 7 becomes 3 and -1
                // becomes 0.
                const auto cut = TBevelCut(std::clamp(v.toInt(), 0, 3));
                inner ? p.SetBevelInner(cut) : p.SetBevelOuter(cut);
            }};
}

ElementTag BevelWidthTag(quint16 tag)
{
    return {tag, [](const TControl& c) { return QVariant(static_cast<const TPanel&>(c).BevelWidth()); },
            [](TControl& c, const QVariant& v, int) {
                // Unlike the bevel style, a width below 1 is not corrected but raises, and the
                // panel keeps its former width.
                if (v.toInt() < 1)
                    throw ERangeError();
                static_cast<TPanel&>(c).SetBevelWidth(v.toInt());
            }};
}

ElementTag BorderWidthTag(quint16 tag)
{
    return {tag, [](const TControl& c) { return QVariant(static_cast<const TPanel&>(c).BorderWidth()); },
            [](TControl& c, const QVariant& v, int) { static_cast<TPanel&>(c).SetBorderWidth(v.toInt()); }};
}

const QStringList& BevelChoices()
{
    // Four captions for the values 0 to 3, the same range BevelTag clamps to.
    static const QStringList choices{QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised"),
                                     QStringLiteral("Space")};
    return choices;
}

}  // namespace zentra
