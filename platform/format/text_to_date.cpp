// Reading dates and times: a small scanner over the text, driven by the settings.

#include "platform/base/day_number.h"
#include "platform/format/convert_error.h"
#include "platform/format/date_text.h"

#include <QDate>

namespace zentra {

namespace {

// Tells Scanner::date which of the numbers it has read is the year, the month and the day.
enum class DateOrder { MDY, DMY, YMD };

// The order of the fields in a short date format: the first of d, m or y decides.
DateOrder dateOrderOf(const QString& format)
{
    // Letters match in either case, 'E' counts as a year letter, and other characters are passed
    // over. "dd/mm/yyyy" is settled by its first "d" as DMY.
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'Y':
        case 'E': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

// A cursor that only moves forward. number(), character() and word() skip blanks first and consume
// more only when they match, so a failed attempt can be followed by another one at the same place.
// The text and settings are held by reference and must outlive the scanner. date() and time() may
// stop before the end, so callers check atEnd().
class Scanner {
public:
    Scanner(const QString& text, const FormatSettings& settings) : m_text(text), m_settings(settings) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) == u' ')
            ++m_pos;
    }

    // A run of digits after blanks; no further digit is taken once the value exceeds
    // 999, so "10000" stops after four digits and leading zeros do no harm.
    bool number(int& value, int& length)
    {
        skipBlanks();
        int i = m_pos;
        int n = 0;
        // The limit is tested before each digit is taken, so the value stays below 10000 and
        // cannot overflow. The length counts leading zeros too: "0005" gives 5 with length 4,
        // which date() does not take for a two-digit year.
        while (i < m_text.size() && m_text.at(i) >= u'0' && m_text.at(i) <= u'9' && n < 1000) {
            n = n * 10 + (m_text.at(i).unicode() - '0');
            ++i;
        }
        if (i == m_pos)
            return false;
        length = i - m_pos;
        m_pos = i;
        value = n;
        return true;
    }

    bool character(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool word(const QString& w)
    {
        skipBlanks();
        // An empty word would match everywhere, so a setting left empty must count as no match.
        if (w.isEmpty() || m_text.size() - m_pos < w.size())
            return false;
        if (QStringView(m_text).mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        m_pos += int(w.size());
        return true;
    }

    bool date(double& value);
    bool time(double& value);

private:
    int amPmOffset();

    const QString& m_text;
    const FormatSettings& m_settings;
    int m_pos = 0;
};

// Leaves the value untouched when the year is outside 1 to 9999 or the day does not exist, such as
// 31 April.
bool encodeDate(int year, int month, int day, double& value)
{
    if (year < 1 || year > 9999)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    value = daynum::fromDate(date);
    return true;
}

bool Scanner::date(double& value)
{
    const DateOrder order = dateOrderOf(m_settings.shortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    if (!(number(n1, l1) && character(m_settings.dateSeparator) && number(n2, l2)))
        return false;
    int year = 0, month = 0, day = 0;
    // A second separator announces a third number, which must then follow; without it the text is
    // a day and month only.
    if (character(m_settings.dateSeparator)) {
        if (!number(n3, l3))
            return false;
        int yearLength = 0;
        switch (order) {
        case DateOrder::MDY:
            year = n3;
            yearLength = l3;
            month = n1;
            day = n2;
            break;
        case DateOrder::DMY:
            year = n3;
            yearLength = l3;
            month = n2;
            day = n1;
            break;
        case DateOrder::YMD:
            year = n1;
            yearLength = l1;
            month = n2;
            day = n3;
            break;
        }
        // Years of one or two digits are placed in the hundred years starting at centuryBase. If
        // the current year is 2030 and the window 50, the base is 1980 and its century 1900: 85
        // becomes 1985, while 75 becomes 1975, lies before the base and moves on to 2075. With a
        // window of 0 the year simply joins the current century.
        if (yearLength <= 2) {
            const int window = m_settings.twoDigitYearCenturyWindow;
            const int centuryBase = QDate::currentDate().year() - window;
            year += centuryBase / 100 * 100;
            if (window > 0 && year < centuryBase)
                year += 100;
        }
    } else {
        // Two numbers take the current year. YMD reads them as month then day, like MDY, since the
        // year is what was left out.
        year = QDate::currentDate().year();
        if (order == DateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    // Accepts a separator written after the year or last field, as in "31.12.2024.", and then
    // blanks, so that the caller finds the end of the text or the start of a time.
    character(m_settings.dateSeparator);
    skipBlanks();
    return encodeDate(year, month, day, value);
}

// An AM marker gives 0, a PM marker 12, none -1.
int Scanner::amPmOffset()
{
    // The configured markers are tried before the English ones, which are accepted under any
    // settings. Only the start of the remaining text is compared; anything left over is caught by
    // a later check.
    if (word(m_settings.timeAMString) || word(QStringLiteral("AM")))
        return 0;
    if (word(m_settings.timePMString) || word(QStringLiteral("PM")))
        return 12;
    return -1;
}

bool Scanner::time(double& value)
{
    // The marker may stand before or after the time; the second place is tried only if the first
    // had none.
    int offset = amPmOffset();
    if (offset >= 0)
        skipBlanks();
    int hour, minute = 0, second = 0, msec = 0, length;
    if (!number(hour, length))
        return false;
    // Minutes, seconds and milliseconds are optional, each allowed only after the one before, so
    // "14" alone is 14:00. Milliseconds are read as a whole number: 250 after the decimal
    // separator is 250 ms.
    if (character(m_settings.timeSeparator)) {
        if (!number(minute, length))
            return false;
        if (character(m_settings.timeSeparator)) {
            if (!number(second, length))
                return false;
            if (character(m_settings.decimalSeparator) && !number(msec, length))
                return false;
        }
    }
    if (offset < 0)
        offset = amPmOffset();
    if (offset >= 0) {
        // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding the offset makes
        // 12 AM hour 0, 12 PM hour 12 and 1 PM hour 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += offset;
    }
    skipBlanks();
    if (hour >= 24 || minute >= 60 || second >= 60 || msec >= 1000)
        return false;
    // The time as a fraction of a day: 06:00 is 21600000 ms, which gives 0.25.
    value = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / daynum::kMsecsPerDay;
    return true;
}

}  // namespace

bool TryStrToDate(const QString& text, double& value, const FormatSettings& settings)
{
    Scanner scanner(text, settings);
    double result = 0;
    // The whole text must be used up, and the caller's value is written only on success.
    if (!scanner.date(result) || !scanner.atEnd())
        return false;
    value = result;
    return true;
}

bool TryStrToTime(const QString& text, double& value, const FormatSettings& settings)
{
    Scanner scanner(text, settings);
    double result = 0;
    if (!scanner.time(result) || !scanner.atEnd())
        return false;
    value = result;
    return true;
}

bool TryStrToDateTime(const QString& text, double& value, const FormatSettings& settings)
{
    Scanner scanner(text, settings);
    double date = 0;
    // When no date can be read, the text is read again from its beginning as a time alone.
    if (!scanner.date(date))
        return TryStrToTime(text, value, settings);
    double time = 0;
    // A date alone is enough and leaves the time at 0; anything after it must be one complete
    // time.
    if (!scanner.atEnd() && !(scanner.time(time) && scanner.atEnd()))
        return false;
    // Before the origin the whole part counts back while the time still counts forward.
    value = date >= 0 ? date + time : date - time;
    return true;
}

double StrToDate(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    if (!TryStrToDate(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return value;
}

double StrToTime(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    if (!TryStrToTime(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return value;
}

double StrToDateTime(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    if (!TryStrToDateTime(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

double StrToDateApp(const QString& text, double defaultValue)
{
    double value = 0;
    // Failure, including an empty text, yields the default, so nothing is thrown here.
    return TryStrToDate(text, value, AppFormatSettings()) ? value : defaultValue;
}

double StrToTimeApp(const QString& text, double defaultValue)
{
    double value = 0;
    return TryStrToTime(text, value, AppFormatSettings()) ? value : defaultValue;
}

}  // namespace zentra
