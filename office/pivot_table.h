#pragma once
// A pivot table computed by us: the rows of a block of a data sheet (its first row
// naming the fields) grouped by the row and column fields and summed (counted,
// averaged, ...) per data field, written as plain cells onto the pivot sheet with grand
// totals. Page fields are listed above the table, showing all rows. The sheet is
// computed again after every change of a field, so what users open is the current table.

#include "office/cell_ref.h"

#include <QString>

#include <vector>

namespace zentra::office {

class Workbook;

// Orientations and functions use the spreadsheet's numbers.
enum PivotOrientation { kHidden = 0, kRowField = 1, kColumnField = 2, kPageField = 3, kDataField = 4 };
constexpr int kSum = -4157, kCount = -4112, kAverage = -4106, kMax = -4136, kMin = -4139;

struct PivotField {
    QString name;
    QString caption;  // empty: the name (a data field: "Sum of " and the name)
    int orientation = kHidden;
    int function = kSum;
    QString subtotalName;
};

struct PivotTable {
    QString dataSheet;
    int targetSheet = 1;
    CellRef first, last;
    std::vector<PivotField> fields;
    std::vector<int> rows, columns, pages, data;  // field indexes in the order they were placed
};

// The table over `range` ("A1:D20") of the sheet named `dataSheet` (letter case and
// accents ignored); raises EOfficeError when the sheet or the range is missing.
PivotTable NewPivotTable(const Workbook& book, const QString& dataSheet, const QString& range, int targetSheet);
// "Caption", "Function" (xlSum, xlCount, xlAverage, xlMax, xlMin), "Orientation"
// (xlRowField, xlColumnField, xlPageField, xlDataField), "SubtotalName"; names exact. An
// unknown value of Function or Orientation clears it (hidden, no function). False for
// an unknown property or field.
bool SetPivotFieldProperty(PivotTable& pivot, const QString& field, const QString& property, const QString& value);
// Writes the table onto its sheet, replacing what the sheet held.
void ComputePivot(Workbook& book, const PivotTable& pivot);

// The caption a data field shows.
QString DataCaption(const PivotField& field);

}  // namespace zentra::office
