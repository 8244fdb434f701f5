#pragma once
// The marked number text: how numbers, dates and times travel between processes that
// may run with different regional settings. The sender writes the number with its own
// settings and replaces the decimal separator by "_ds_" and the thousands separator by
// "_ts_"; the receiver puts its own separators back and reads the number. Dates travel
// as day numbers, times as fractions of a day. All routines use the application's
// format settings and never raise.

#include <QString>

namespace zentra {

struct FormatSettings;

// The number in general format (FloatToStr), marked.
QString MarkedNumberText(double value);
// Replaces every decimal separator, then every thousands separator, by its marker.
QString MarkNumberText(const QString& numberText);
// Replaces "_ds_", then "_ts_", in any letter case, by the separators.
QString UnmarkNumberText(const QString& markedText);
// Unmarked and read as a number; 0 when it is none.
double MarkedTextToFloat(const QString& markedText);

// A date text in the short date format as a marked day number; "0" for an empty text
// or one that is not a date (a date followed by a time is not).
QString DateTextToMarked(const QString& dateText);
// The marked day number as a short date text; empty for an empty text or exactly "0".
QString MarkedToDateText(const QString& markedText);
// A time text as a marked fraction of a day; an empty text is midnight, "0" when the
// text is not a time.
QString TimeTextToMarked(const QString& timeText);
// The marked fraction of a day as a long time text; midnight when it is no number.
QString MarkedToTimeText(const QString& markedText);

// A time of day read from the whole text with the given settings (TryStrToTime): the
// reader of time texts that come back from a database.
bool TryTimeTextToValue(const QString& text, const FormatSettings& settings, double& value);
// The time, or 0 when the text is not a complete time.
double TimeTextToValue(const QString& text, const FormatSettings& settings);
inline double ReadTimeText(const QString& text, const FormatSettings& settings)
{
    return TimeTextToValue(text, settings);
}

}  // namespace zentra
