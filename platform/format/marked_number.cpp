/*
 * Converts numbers, dates and times to text whose separators are replaced by fixed markers, and
 * back again. Values going out are formatted with AppFormatSettings() and marked; values coming in
 * are unmarked with the settings of the reading process and then parsed. Dates and times take the
 * same path as doubles, and unreadable input ends as "0" or 0 instead of an exception.
 */
#include "platform/format/marked_number.h"

#include "platform/format/date_text.h"
#include "platform/format/number_text.h"

namespace zentra {

namespace {
constexpr QLatin1String kDecimalMark("_ds_");
constexpr QLatin1String kThousandMark("_ts_");
}  // namespace

QString MarkedNumberText(double value)
{
    return MarkNumberText(FloatToStr(value, AppFormatSettings()));
}

QString MarkNumberText(const QString& numberText)
{
    // One pass over the characters: every value of a query result that travels as a
    // number comes through here, and a search for each separator cost more than the rest.
    const FormatSettings& s = AppFormatSettings();
    // Both sides are case-folded, so a separator matches in either case. The decimal separator is
    // tested first and wins if both are the same character. With "," as decimal separator, "1,5"
    // becomes "1_ds_5".
    const QChar decimal = s.decimalSeparator.toCaseFolded();
    const QChar thousand = s.thousandSeparator.toCaseFolded();
    QString text;
    // A marker is three characters longer than the separator it replaces, so 6 leaves room for
    // two.
    text.reserve(numberText.size() + 6);
    for (const QChar c : numberText) {
        const QChar folded = c.toCaseFolded();
        if (folded == decimal)
            text += kDecimalMark;
        else if (folded == thousand)
            text += kThousandMark;
        else
            text += c;
    }
    return text;
}

QString UnmarkNumberText(const QString& markedText)
{
    const FormatSettings& s = AppFormatSettings();
    QString text = markedText;
    text.replace(kDecimalMark, QString(s.decimalSeparator), Qt::CaseInsensitive);
    text.replace(kThousandMark, QString(s.thousandSeparator), Qt::CaseInsensitive);
    return text;
}

double MarkedTextToFloat(const QString& markedText)
{
    return StrToFloatApp(UnmarkNumberText(markedText), 0);
}

QString DateTextToMarked(const QString& dateText)
{
    double date = 0;
    if (dateText.isEmpty() || !TryStrToDate(dateText, date, AppFormatSettings()))
        return QStringLiteral("0");
    return MarkedNumberText(date);
}

QString MarkedToDateText(const QString& markedText)
{
    // Only the exact text "0" means no date here, matching what DateTextToMarked gives for an
    // empty or unreadable one.
    if (markedText.isEmpty() || markedText == u"0")
        return QString();
    return DateToStr(MarkedTextToFloat(markedText), AppFormatSettings());
}

QString TimeTextToMarked(const QString& timeText)
{
    // Handled apart because TryStrToTime needs at least one digit and would fail on an empty text.
    if (timeText.isEmpty())
        return MarkedNumberText(0);
    double time = 0;
    if (!TryStrToTime(timeText, time, AppFormatSettings()))
        return QStringLiteral("0");
    return MarkedNumberText(time);
}

QString MarkedToTimeText(const QString& markedText)
{
    return TimeToStr(MarkedTextToFloat(markedText), AppFormatSettings());
}

bool TryTimeTextToValue(const QString& text, const FormatSettings& settings, double& value)
{
    return TryStrToTime(text, value, settings);
}

double TimeTextToValue(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    return TryStrToTime(text, value, settings) ? value : 0.0;
}

}  // namespace zentra
