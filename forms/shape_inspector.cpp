/*
 * Keeps one table of rows that read and write a shape's properties as text, and applies an edited
 * row to the shapes. A row's place in the table is its index for the display order, the value list
 * and the setter alike, while the numbers passed to the row builders are record tags that supply
 * caption and kind. Row setters change the shape's properties; SetShapeInspectorValue chooses the
 * shapes to change and has them redrawn afterwards.
 */
#include "forms/shape_inspector.h"

#include "forms/shape.h"
#include "platform/ui/graphics.h"

#include "platform/ui/canvas.h"

#include <QImage>

#include <array>

namespace zentra {

namespace {

// Every row is made from a tag of the shape's record: its caption and kind are the schema's.
QString captionOf(quint16 tag)
{
    return record_schema::Shape().Row(tag).caption;
}
InspectorKind kindOf(quint16 tag)
{
    return record_schema::Shape().Row(tag).inspector;
}

// In these three lists the position of a name is the value it stands for: the index is compared
// with 1 for Yes, or cast straight to TBevelCut or TAlign. Reordering a list would change what a
// choice sets.
const QStringList kYesNo{QStringLiteral("No"), QStringLiteral("Yes")};
const QStringList kBevels{QStringLiteral("None"), QStringLiteral("Lowered"), QStringLiteral("Raised"),
                          QStringLiteral("Space")};
const QStringList kPositions{QStringLiteral("Free"), QStringLiteral("Top"),   QStringLiteral("Down"),
                             QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Client")};

// The index which picks from top, left, width, height, in that order. The setter reads all four,
// replaces one and writes them back together, so the other three keep their values.
ShapeInspectorRow geometry(quint16 tag, int which)
{
    const auto read = [which](const TShape1& s) {
        const std::array<int, 4> values{s.Top(), s.Left(), s.Width(), s.Height()};
        return values[size_t(which)];
    };
    return {captionOf(tag),
            kindOf(tag),
            [read](const TShape1& s) { return QString::number(read(s)); },
            [read, which](TShape1& s, const QString& v) {
                std::array<int, 4> values{s.Top(), s.Left(), s.Width(), s.Height()};
                values[size_t(which)] = InspectorNumberOr(v, read(s));
                // SetBounds takes left before top, hence index 1 before 0. Setting top to 40 on a
                // shape at top 10, left 20, sized 100 by 50, calls SetBounds(20, 40, 100, 50).
                s.SetBounds(values[1], values[0], values[2], values[3]);
            },
            {}};
}

ShapeInspectorRow text(quint16 tag, QString TShape1::*member)
{
    return {captionOf(tag),
            kindOf(tag),
            [member](const TShape1& s) { return s.*member; },
            [member](TShape1& s, const QString& v) { s.*member = v; },
            {}};
}

// The setter holds its own copy of the choices, because the row outlives this call. Text that
// gives a negative index leaves the shape unchanged.
ShapeInspectorRow choice(quint16 tag, const QStringList& choices, std::function<int(const TShape1&)> get,
                         std::function<void(TShape1&, int)> set)
{
    return {captionOf(tag), kindOf(tag), [get](const TShape1& s) { return QString::number(get(s)); },
            [choices, set](TShape1& s, const QString& v) {
                if (const int i = InspectorChoiceIndex(choices, v); i >= 0)
                    set(s, i);
            },
            choices};
}

// The value is always empty and there is no setter, so SetShapeInspectorValue returns without
// doing anything for such a row.
ShapeInspectorRow dialog(quint16 tag)
{
    return {captionOf(tag), kindOf(tag), [](const TShape1&) { return QString(); }, nullptr, {}};
}

}  // namespace

const std::vector<ShapeInspectorRow>& ShapeInspectorRows()
{
    // Built on the first call and kept. The order here fixes the row indexes: tag 7 is row 4 and
    // tag 27 is row 19. Inserting or moving a row means updating ShapeInspectorOrder and the
    // position constant in SetShapeInspectorValue as well.
    static const std::vector<ShapeInspectorRow> rows{
        geometry(1, 0),
        geometry(2, 1),
        geometry(3, 2),
        geometry(4, 3),
        {captionOf(7), kindOf(7), [](const TShape1& s) { return ShapeTypeNames().value(s.ShapeType); },
         [](TShape1& s, const QString& v) {
             if (const int i = InspectorChoiceIndex(ShapeTypeNames(), v); i >= 0)
                 s.ShapeType = i;
         },
         ShapeTypeNames()},
        {captionOf(5),
         kindOf(5),
         [](const TShape1& s) { return QString::number(s.PenWidth); },
         [](TShape1& s, const QString& v) { s.PenWidth = InspectorNumberOr(v, s.PenWidth); },
         {}},
        {captionOf(8),
         kindOf(8),
         [](const TShape1& s) { return s.Text(); },
         [](TShape1& s, const QString& v) { s.SetText(v); },
         {}},
        text(9, &TShape1::PictureFile),
        text(10, &TShape1::ElementName),
        {captionOf(6),
         kindOf(6),
         [](const TShape1& s) { return ColorToString(s.Color()); },
         [](TShape1& s, const QString& v) {
             // Written to the shape only if the text is recognised as a colour; otherwise the
             // shape keeps the one it has.
             TColor colour = 0;
             if (IdentToColor(v.trimmed(), colour))
                 s.SetColor(colour);
         },
         {}},
        dialog(12),
        dialog(11),
        dialog(20),
        {captionOf(21), kindOf(21), [](const TShape1& s) { return kYesNo.value(s.Stretched); },
         [](TShape1& s, const QString& v) {
             if (const int i = InspectorChoiceIndex(kYesNo, v); i >= 0)
                 s.Stretched = i == 1;
         },
         kYesNo},
        choice(
            22, kBevels, [](const TShape1& s) { return int(s.BevelInner()); },
            [](TShape1& s, int i) { s.SetBevelInner(TBevelCut(i)); }),
        choice(
            23, kBevels, [](const TShape1& s) { return int(s.BevelOuter()); },
            [](TShape1& s, int i) { s.SetBevelOuter(TBevelCut(i)); }),
        {captionOf(24),
         kindOf(24),
         [](const TShape1& s) { return QString::number(s.BevelWidth()); },
         [](TShape1& s, const QString& v) { s.SetBevelWidth(std::max(InspectorNumberOr(v, 1), 1)); },
         {}},
        {captionOf(25),
         kindOf(25),
         [](const TShape1& s) { return QString::number(s.BorderWidth()); },
         [](TShape1& s, const QString& v) { s.SetBorderWidth(InspectorNumberOr(v, 1)); },
         {}},
        text(26, &TShape1::TopText),
        choice(
            27, kPositions, [](const TShape1& s) { return int(s.Align()); },
            [](TShape1& s, int i) { s.SetAlign(TAlign(i)); }),
    };
    return rows;
}

const std::vector<int>& ShapeInspectorOrder()
{
    // These are row indexes, not tags, and each of 0 to 19 appears exactly once. A row missing
    // here would be missing from the listing.
    static const std::vector<int> order{4, 8, 7, 6, 18, 11, 5, 12, 0, 1, 2, 3, 19, 10, 9, 13, 14, 15, 16, 17};
    return order;
}

QStringList FillShapeInspector(const TShape1& shape)
{
    QStringList values;
    for (const ShapeInspectorRow& row : ShapeInspectorRows())
        values << row.get(shape);
    return values;
}

void SetShapeInspectorValue(const std::vector<TShape1*>& selected, TShape1& inspected, int row, const QString& text)
{
    const std::vector<ShapeInspectorRow>& rows = ShapeInspectorRows();
    // The setter is tested because calling an empty std::function throws; dialog rows have none.
    if (row < 0 || row >= int(rows.size()) || !rows[size_t(row)].set)
        return;
    const int position = 19;
    // Aligning several shapes at once is avoided by giving the position row a single target, the
    // inspected shape, whether or not it is in the selection.
    const std::vector<TShape1*> targets = row == position ? std::vector<TShape1*>{&inspected} : selected;
    for (TShape1* shape : targets) {
        rows[size_t(row)].set(*shape, text);
        // Drawn again: a picture or bar code the new type needs is made, the figure repainted.
        if (shape->ShapeType == shape_type::Picture || shape->ShapeType == shape_type::BarCode) {
            // The image is thrown away; only the effect of Draw on the shape matters. Its sides
            // are at least 1 because a QImage with a zero side is null and cannot be painted on.
            QImage scratch(std::max(shape->Width(), 1), std::max(shape->Height(), 1),
                           QImage::Format_ARGB32_Premultiplied);
            TCanvas canvas;
            canvas.Begin(&scratch);
            shape->Draw(canvas, 0, 0);
            canvas.End();
        }
        shape->Invalidate();
    }
}

}  // namespace zentra
