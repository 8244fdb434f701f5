#pragma once
// The rows a data-entry field shows in the designer's property inspector, as data: each
// row's caption and kind are those of its tag in the field's record schema, and one table
// gives its value and what setting it does, so filling the inspector, its pick lists and
// applying a typed value follow the same rows. The font and
// colour rows only mark their dialog; the dialogs belong to the designer.

#include "storage/schema/form_record_schema.h"  // InspectorKind

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentra {

class TEdit1;

// A choice given as its caption (any case) or as its index; -1 for neither.
int InspectorChoiceIndex(const QStringList& choices, const QString& text);
// The text as a whole number; `fallback` when it is not one.
int InspectorNumberOr(const QString& text, int fallback);

struct FieldInspectorRow {
    QString caption;
    InspectorKind kind = InspectorKind::Text;
    std::function<QString(const TEdit1&)> get;
    // Applies the row's text to one field; none for dialog rows and the row without effect.
    std::function<void(TEdit1&, const QString&)> set;
    QStringList choices;  // Yes/No and fixed choices; the bound field's list is built apart
};

// The 41 rows, by row index.
const std::vector<FieldInspectorRow>& FieldInspectorRows();
// The order the inspector lists them in (rows 22 and 35 are not listed).
const std::vector<int>& FieldInspectorOrder();
// The value text of every row, by row index.
QStringList FillFieldInspector(const TEdit1& field);
// The choices of a row: "<Empty>" and the group's fields for the data source, the fixed
// choices of the others; empty for free rows.
QStringList FieldInspectorPickList(const TEdit1& field, int row);
// Applies a row's text to every selected field, then re-places each one's prompt.
void SetFieldInspectorValue(const std::vector<TEdit1*>& selected, int row, const QString& text);

// The "Selection List Format" text ("CODE;20;NAME;80;") and back.
QString SelectionFormatText(const TEdit1& field);
void SetSelectionFormatText(TEdit1& field, const QString& text);

}  // namespace zentra
