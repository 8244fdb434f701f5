// FormatDateTime and the fixed date and time writers built on it.

#include "platform/base/day_number.h"
#include "platform/format/date_text.h"

#include <cmath>

namespace zentra {

namespace {

// The first and last day numbers of the years 1 to 9999.
constexpr double kMinDayNumber = -693593;
// Used as an exclusive bound: 9999-12-31 is day 2958465, and any time on that day still lies below
// this value.
constexpr double kMaxDayNumber = 2958466;

struct Parts {
    int year = 0, month = 0, day = 0;
    int dayOfWeek = -1;  // 0 = Sunday; -1 when the value is no date
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// The lower limit lies one day under the minimum because negative day numbers carry their time
// away from zero: -693593.5 is noon on the first day of year 1.
Parts decompose(double dayNumber)
{
    Parts p;
    // Values outside the calendar are written as zeros rather than refused, so that a
    // corrupt stored value still shows (as 00/00/0000) instead of breaking the caller.
    if (!std::isfinite(dayNumber) || dayNumber <= kMinDayNumber - 1 || dayNumber >= kMaxDayNumber)
        return p;
    const QDate date = daynum::toDate(dayNumber);
    const QTime time = daynum::toTime(dayNumber);
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    // Qt counts Monday as 1 to Sunday as 7; the remainder moves Sunday to 0, the index the day
    // name lists are read with.
    p.dayOfWeek = date.dayOfWeek() % 7;
    p.hour = time.hour();
    p.minute = time.minute();
    p.second = time.second();
    p.msec = time.msec();
    return p;
}

bool startsWithNoCase(QStringView text, int at, QStringView what)
{
    // False when too few characters remain, so "a/" at the end of a pattern is no marker.
    return text.size() - at >= what.size() && text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Collects the output of one pattern and the formats nested in it. It keeps references only, so
// the parts and settings must outlive it.
class DateFormatter {
public:
    DateFormatter(const Parts& parts, const FormatSettings& settings) : m_p(parts), m_s(settings) {}

    void append(QStringView format, int level);
    QString result() const { return m_out; }

private:
    // The width is a minimum: with 1, day 5 gives "5" and day 12 still gives "12".
    void number(int value, int digits) { m_out += QString::number(value).rightJustified(digits, u'0'); }
    static bool uses12HourClock(QStringView format, int from);

    const Parts& m_p;
    const FormatSettings& m_s;
    QString m_out;
};

// Whether an am/pm marker follows an hour token before the next hour token.
bool DateFormatter::uses12HourClock(QStringView f, int from)
{
    bool quoted = false;
    for (int i = from; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == u'\'' || c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'a' || c == u'A')) {
            // The first unquoted "a" settles the answer, even when no marker starts there.
            return startsWithNoCase(f, i, u"am/pm") || startsWithNoCase(f, i, u"a/p")
                   || startsWithNoCase(f, i, u"ampm");
        } else if (!quoted && (c == u'h' || c == u'H')) {
            // An hour token takes only a marker that stands before the next one.
            return false;
        }
    }
    return false;
}

void DateFormatter::append(QStringView f, int level)
{
    // Formats nest (ddddd, t, c expand to the settings' formats); two levels at most,
    // so a settings format that names itself cannot recurse.
    if (level >= 2)
        return;
    // Last pattern letter seen at this level. Separators and quoted text leave it alone, so the
    // "m" in "hh:mm" still follows the "h".
    QChar lastToken;
    bool twelveHour = false;
    int i = 0;
    while (i < f.size()) {
        const QChar starter = f.at(i);
        // Only ASCII letters are pattern letters; any other letter is literal text.
        QChar token = (starter >= u'a' && starter <= u'z') ? QChar(starter.unicode() - 32) : starter;
        if (token >= u'A' && token <= u'Z') {
            // After this the last letter is N, so a second "m" run is the month again.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        int count = 1;
        // Runs compare the exact character, so "Dd" is two single day tokens.
        while (i + count < f.size() && f.at(i + count) == starter)
            ++count;
        switch (token.unicode()) {
        case 'Y':
            if (count <= 2)
                number(m_p.year % 100, 2);
            else
                number(m_p.year, 4);
            break;
        case 'M':
            // For a value off the calendar the month is 0: numbers show zeros, while names are
            // left out, since index -1 would lie outside the list.
            if (count <= 2)
                number(m_p.month, count);
            else if (m_p.month >= 1)
                m_out += count == 3 ? m_s.shortMonthNames[m_p.month - 1] : m_s.longMonthNames[m_p.month - 1];
            break;
        case 'D':
            if (count <= 2)
                number(m_p.day, count);
            else if (count <= 4) {
                // The same guard for day names, where -1 marks a value that is no date.
                if (m_p.dayOfWeek >= 0)
                    m_out += count == 3 ? m_s.shortDayNames[m_p.dayOfWeek] : m_s.longDayNames[m_p.dayOfWeek];
            } else if (count == 5)
                append(m_s.shortDateFormat, level + 1);
            else
                append(m_s.longDateFormat, level + 1);
            break;
        case 'H': {
            int h = m_p.hour;
            // The look-ahead finds a marker after the hour; the flag remembers one written before
            // it, as in "am/pm h". Hour 0 becomes 12, 12 stays and 15 becomes 3.
            if (uses12HourClock(f, i + count) || twelveHour) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            number(h, qMin(count, 2));
            break;
        }
        case 'N': number(m_p.minute, qMin(count, 2)); break;
        case 'S': number(m_p.second, qMin(count, 2)); break;
        // One or two letters write the bare number, so 5 ms is "5"; three or more pad it to "005".
        case 'Z': number(m_p.msec, count >= 3 ? 3 : 1); break;
        case 'T': append(count == 1 ? m_s.shortTimeFormat : m_s.longTimeFormat, level + 1); break;
        case 'C':
            append(m_s.shortDateFormat, level + 1);
            // Tests the split parts rather than the raw fraction, so a remainder that leaves no
            // millisecond counts as midnight.
            if (m_p.hour || m_p.minute || m_p.second || m_p.msec) {
                m_out += u' ';
                append(m_s.longTimeFormat, level + 1);
            }
            break;
        case 'A': {
            // Markers are one token each; other letters after "a" are read on their own.
            count = 1;
            // Noon is already PM, and midnight is AM.
            const bool pm = m_p.hour >= 12;
            if (startsWithNoCase(f, i, u"am/pm")) {
                // Copies the marker out of the pattern, which keeps its letter case: at 15:00
                // "AM/PM" gives "PM" and "am/pm" gives "pm".
                m_out += f.mid(pm ? i + 3 : i, 2);
                count = 5;
                twelveHour = true;
            } else if (startsWithNoCase(f, i, u"a/p")) {
                m_out += f.mid(pm ? i + 2 : i, 1);
                count = 3;
                twelveHour = true;
            } else if (startsWithNoCase(f, i, u"ampm")) {
                m_out += pm ? m_s.timePMString : m_s.timeAMString;
                count = 4;
                twelveHour = true;
            } else {
                // Without a marker the "a" is plain text, and only this one character is consumed.
                m_out += starter;
            }
            break;
        }
        case '/': m_out += QString(count, m_s.dateSeparator); break;
        case ':': m_out += QString(count, m_s.timeSeparator); break;
        case '\'':
        case '"': {
            int j = i + 1;
            // An unclosed quote runs to the end of the pattern.
            while (j < f.size() && f.at(j) != starter)
                ++j;
            m_out += f.mid(i + 1, j - i - 1);
            // Replaces the run length counted above with the whole literal and its quotes: 'at'
            // copies two characters and moves on four.
            count = (j < f.size() ? j + 1 : j) - i;
            break;
        }
        // Copies the run unchanged, including letters with no meaning here and letters outside
        // ASCII.
        default: m_out += f.mid(i, count);
        }
        i += count;
    }
}

}  // namespace

QString FormatDateTime(const QString& pattern, double dayNumber, const FormatSettings& settings)
{
    // Split once, so nested formats all write the same moment.
    const Parts parts = decompose(dayNumber);
    DateFormatter formatter(parts, settings);
    formatter.append(pattern.isEmpty() ? QStringView(u"c") : QStringView(pattern), 0);
    return formatter.result();
}

QString DateToStr(double dayNumber, const FormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("ddddd"), dayNumber, settings);
}

QString TimeToStr(double dayNumber, const FormatSettings& settings)
{
    // Unlike "c", this writes the time at midnight too.
    return FormatDateTime(QStringLiteral("tt"), dayNumber, settings);
}

QString DateTimeToStr(double dayNumber, const FormatSettings& settings)
{
    // A value off the calendar has zero time parts, so only its zero date is written.
    return FormatDateTime(QStringLiteral("c"), dayNumber, settings);
}

}  // namespace zentra
