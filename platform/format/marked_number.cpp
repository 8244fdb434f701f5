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
    const FormatSettings& s = AppFormatSettings();
    QString text = numberText;
    text.replace(s.decimalSeparator, kDecimalMark, Qt::CaseInsensitive);
    text.replace(s.thousandSeparator, kThousandMark, Qt::CaseInsensitive);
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
    if (markedText.isEmpty() || markedText == u"0")
        return QString();
    return DateToStr(MarkedTextToFloat(markedText), AppFormatSettings());
}

QString TimeTextToMarked(const QString& timeText)
{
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
