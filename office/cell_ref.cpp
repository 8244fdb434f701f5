/*
 * Conversion between A1-style names and row and column numbers, treating the letters as base 26
 * digits from 1 to 26.
 */
#include "office/cell_ref.h"

namespace zentra::office {

namespace {
// Past the last column of current spreadsheets; keeps the arithmetic far from overflow.
constexpr int kMaxColumn = 16384;
constexpr int kMaxRow = 1048576;
}  // namespace

QString ColumnLetters(int column)
{
    QString letters;
    // There is no zero digit, hence n - 1: 28 gives B, then 1 gives A, so "AB". A column below 1
    // gives an empty text.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString CellName(int row, int column)
{
    return ColumnLetters(column) + QString::number(row);
}

CellRef ParseCellName(const QString& text)
{
    const QString s = text.trimmed().toUpper();
    int i = 0;
    if (i < s.size() && s[i] == u'$')
        ++i;
    int column = 0;
    const int lettersStart = i;
    while (i < s.size() && s[i] >= u'A' && s[i] <= u'Z') {
        column = column * 26 + (s[i].unicode() - u'A' + 1);
        // Checked at each letter, before a long run could overflow: "XFD" is 16384 and passes,
        // "XFE" does not.
        if (column > kMaxColumn)
            return {};
        ++i;
    }
    if (i == lettersStart)
        return {};
    if (i < s.size() && s[i] == u'$')
        ++i;
    int row = 0;
    const int digitsStart = i;
    while (i < s.size() && s[i].isDigit()) {
        row = row * 10 + s[i].digitValue();
        if (row > kMaxRow)
            return {};
        ++i;
    }
    // Refuses "B", "B0" and anything left over, as in "B3:C4".
    if (i == digitsStart || i != s.size() || row == 0)
        return {};
    return {row, column};
}

}  // namespace zentra::office
