#pragma once
// The rows a shape element shows in the designer's property inspector, as data: each
// row's caption and kind are those of its tag in the shape's record schema, and one table
// gives its value and what setting it does, as the data-entry field's rows do
// (field_inspector.h). The font and colour rows only mark their dialog;
// the dialogs belong to the designer.

#include "forms/field_inspector.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra {

class TShape1;

struct ShapeInspectorRow {
    QString caption;
    InspectorKind kind = InspectorKind::Text;
    std::function<QString(const TShape1&)> get;
    // Applies the row's text to one shape; none for dialog rows.
    std::function<void(TShape1&, const QString&)> set;
    QStringList choices;
};

// The 20 rows, by row index (0-3 geometry, 4 type, ... 19 position).
const std::vector<ShapeInspectorRow>& ShapeInspectorRows();
// The order the inspector lists them in: Type, Name, Bitmap, Text, Top Text, Pen Color,
// Pen Width, Fill Color, Top, Left, Width, Height, Position, Font, Color, Stretched,
// Bevel Inner, Bevel Outer, Bevel Width, Border Width.
const std::vector<int>& ShapeInspectorOrder();
// The value text of every row, by row index.
QStringList FillShapeInspector(const TShape1& shape);
// Applies a row's text: rows 0 to 18 to every selected shape, "Position" (19) to the
// inspected one only; each changed shape is drawn again.
void SetShapeInspectorValue(const std::vector<TShape1*>& selected, TShape1& inspected, int row, const QString& text);

}  // namespace zentra
