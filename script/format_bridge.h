#pragma once
// The number, date and time conversions the engine uses, with the application's format
// settings. This is the one place where the engine meets the formatting layer: every
// script value that is a number or a date is written and read through these routines.

#include <QString>

namespace zentra {

struct ScriptFormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");  // pattern letters as in formatdate
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

// Shortest text of the number with up to 15 significant digits ("3.5", "1E20").
QString FloatToStrApp(double value, const ScriptFormatSettings& fs);
// The number a text holds, or def when it holds none. Never raises.
double StrToFloatApp(const QString& text, double def, const ScriptFormatSettings& fs);
bool TryStrToFloatApp(const QString& text, double& value, const ScriptFormatSettings& fs);
// A whole decimal number, or def. Never raises.
qint64 StrToInt64Safe(const QString& text, qint64 def);
// A whole decimal number, or EConvertError naming the text.
qint64 StrToInt64Strict(const QString& text);
// A date text in the short date format as a day number (time part 0), or def.
double StrToDateApp(const QString& text, double def, const ScriptFormatSettings& fs);
// A time text as a fraction of a day, or def.
double StrToTimeApp(const QString& text, double def, const ScriptFormatSettings& fs);
// A day number written with a date/time pattern (d, dd, ddd, dddd, m, mm, mmm, mmmm, yy,
// yyyy, h, hh, n, nn, s, ss, "/" and ":" as the separators of the settings).
QString FormatDateTimeApp(const QString& pattern, double dayNumber, const ScriptFormatSettings& fs);
QString DateToStrApp(double dayNumber, const ScriptFormatSettings& fs);
// A number written with a pattern of "#", "0", "." and "," as FormatFloat does.
QString FormatFloatApp(const QString& pattern, double value, const ScriptFormatSettings& fs);

}  // namespace zentra
