#pragma once
// Colours and mouse cursors as scripts write them ("clRed", "crHourGlass"): the names of
// the component layer's one table (platform/ui/graphics.h), numbers in the script's syntax.
// Colours are BGR values; system colours are negative.

#include <QString>

namespace zentra {

// The name of a colour, else "$" and eight hexadecimal digits.
QString ColorToString(qint64 colour);
// A colour name, a decimal number or "$" hexadecimal; false when the text is none.
bool StringToColor(const QString& text, qint64& colour);

// The name of a cursor, else its decimal number.
QString CursorToString(qint64 cursor);
bool StringToCursor(const QString& text, qint64& cursor);

}  // namespace zentra
