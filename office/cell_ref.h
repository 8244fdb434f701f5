#pragma once
// A1-style cell names: column letters A..Z, AA.. (no upper bound of an old spreadsheet
// generation), rows from 1.

#include <QString>

namespace zentra::office {

struct CellRef {
    int row = 0;     // from 1
    int column = 0;  // from 1
    bool valid() const { return row > 0 && column > 0; }
};

QString ColumnLetters(int column);
// "C2" for row 2, column 3.
QString CellName(int row, int column);
// "B3", "$B$3", "b3"; an invalid CellRef for anything else (ranges, sheet names).
CellRef ParseCellName(const QString& text);

}  // namespace zentra::office
