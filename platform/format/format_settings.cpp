#include "platform/format/format_settings.h"

#include <QLocale>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zentra {

FormatSettings FormatSettings::invariant()
{
    return FormatSettings{};
}

namespace {

QChar firstCharOr(const QString& text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.at(0);
}

// The first character between two fields of a Qt date or time pattern that is neither
// a letter nor a blank: the separator the locale writes between day, month and year
// (or hours and minutes).
QChar separatorOf(const QString& qtFormat, QChar fallback)
{
    bool seenField = false;
    bool quoted = false;
    for (QChar c : qtFormat) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (quoted || c.category() == QChar::Other_Format) {
            continue;  // direction marks are no separators
        } else if (c.isLetter()) {
            seenField = true;
        } else if (seenField && !c.isSpace()) {
            return c;
        }
    }
    return fallback;
}

void appendQuoted(QString& out, const QString& literal)
{
    if (literal.isEmpty())
        return;
    const QChar quote = literal.contains(u'"') ? u'\'' : u'"';
    out += quote;
    out += literal;
    out += quote;
}

// Translates a Qt date/time pattern into a FormatDateTime pattern. `separator` is the
// character that becomes `separatorToken` ("/" in date patterns, ":" in time patterns).
QString translateQtFormat(const QString& qt, QChar separator, QChar separatorToken)
{
    QString out;
    const int n = qt.size();
    int i = 0;
    while (i < n) {
        const QChar c = qt.at(i);
        if (c == u'\'') {
            // Qt quoting: '' is a quote character, 'text' is literal text.
            QString literal;
            ++i;
            while (i < n) {
                if (qt.at(i) == u'\'') {
                    if (i + 1 < n && qt.at(i + 1) == u'\'') {
                        literal += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += qt.at(i++);
            }
            if (literal.isEmpty())
                literal = QStringLiteral("'");
            appendQuoted(out, literal);
            continue;
        }
        int run = 1;
        while (i + run < n && qt.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        case 'd': out += QString(qMin(run, 4), u'd'); break;
        case 'M':
        case 'L': out += QString(qMin(run, 4), u'm'); break;
        case 'y': out += QStringLiteral("yyyy"); break;
        case 'h':
        case 'H': out += QString(qMin(run, 2), u'h'); break;
        case 'm': out += QString(qMin(run, 2), u'n'); break;
        case 's': out += QString(qMin(run, 2), u's'); break;
        case 'z': out += run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case 'a':
        case 'A':
            out += QStringLiteral("AMPM");
            if (i + run < n && (qt.at(i + run) == u'p' || qt.at(i + run) == u'P'))
                ++run;
            break;
        case 't':
            // Time zone: not part of the system's time texts; drop it with its blank.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        default:
            if (c.category() == QChar::Other_Format) {
                // Direction marks: the texts are read back, so they carry none.
            } else if (c == separator) {
                out += QString(run, separatorToken);
            } else if (c.isLetter() || c == u'/' || c == u':' || c == u'"') {
                appendQuoted(out, QString(run, c));
            } else {
                out += QString(run, c);
            }
        }
        i += run;
    }
    return out.trimmed();
}

// Whether a pattern holds only the given letters (runs of at most two, a year of two or
// four), "AMPM", blanks and the separator token, and the separator at least once: what
// the date and time readers can read back.
bool isNumericPattern(const QString& format, QStringView letters, QChar separatorToken)
{
    bool separatorSeen = false;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (format.mid(i, 4) == u"AMPM") {
            i += 4;
            continue;
        }
        int run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == separatorToken)
            separatorSeen = true;
        else if (!(c == u' ' || (letters.contains(c) && (run <= 2 || (c == u'y' && run == 4)))))
            return false;
        i += run;
    }
    return separatorSeen;
}

// The numeric short date in the order of a locale's pattern (the first of d, m, y).
QString numericDateLike(const QString& format)
{
    for (QChar c : format) {
        if (c == u'd')
            return QStringLiteral("dd/mm/yyyy");
        if (c == u'm')
            return QStringLiteral("mm/dd/yyyy");
        if (c == u'y')
            return QStringLiteral("yyyy/mm/dd");
    }
    return QStringLiteral("dd/mm/yyyy");
}

}  // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings s;
    s.decimalSeparator = firstCharOr(locale.decimalPoint(), s.decimalSeparator);
    s.thousandSeparator = firstCharOr(locale.groupSeparator(), s.thousandSeparator);

    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    s.dateSeparator = separatorOf(qtShortDate, s.dateSeparator);
    s.timeSeparator = separatorOf(qtShortTime, s.timeSeparator);

    s.shortDateFormat = translateQtFormat(qtShortDate, s.dateSeparator, u'/');
    s.longDateFormat = translateQtFormat(locale.dateFormat(QLocale::LongFormat), s.dateSeparator, u'/');
    s.shortTimeFormat = translateQtFormat(qtShortTime, s.timeSeparator, u':');
    s.longTimeFormat = translateQtFormat(locale.timeFormat(QLocale::LongFormat), s.timeSeparator, u':');

    // Dates and times are written with these formats and read back, so a locale that
    // writes month names or words (a C locale's "d MMM yyyy", "HH 'h' mm") gets the
    // numeric form in the same order instead.
    if (!isNumericPattern(s.shortDateFormat, u"dmy", u'/')) {
        s.shortDateFormat = numericDateLike(s.shortDateFormat);
        if (s.dateSeparator.isLetterOrNumber() || s.dateSeparator.isSpace())
            s.dateSeparator = u'/';
    }
    if (!isNumericPattern(s.longTimeFormat, u"hns", u':') || !isNumericPattern(s.shortTimeFormat, u"hns", u':')) {
        s.shortTimeFormat = QStringLiteral("hh:nn");
        s.longTimeFormat = QStringLiteral("hh:nn:ss");
        if (s.timeSeparator.isLetterOrNumber() || s.timeSeparator.isSpace())
            s.timeSeparator = u':';
    }

    if (!locale.amText().isEmpty())
        s.timeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.timePMString = locale.pmText();

    for (int m = 1; m <= 12; ++m) {
        s.shortMonthNames[m - 1] = locale.standaloneMonthName(m, QLocale::ShortFormat);
        s.longMonthNames[m - 1] = locale.standaloneMonthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday = 1 ... Sunday = 7
        s.shortDayNames[d] = locale.standaloneDayName(qtDay, QLocale::ShortFormat);
        s.longDayNames[d] = locale.standaloneDayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

namespace {

// The settings are read far more often than they are set (set once at start-up, again
// only by tests), so readers take a plain atomic load. Replaced settings are kept until
// the process ends so that references handed out earlier stay valid.
struct AppSettingsStore {
    std::mutex mutex;
    std::vector<std::unique_ptr<const FormatSettings>> all;

    AppSettingsStore();
};

// The current settings, a pointer with nothing to construct: a script's arithmetic reads
// them at every operation, which a read through the store would pass its guard for.
constinit std::atomic<const FormatSettings*> g_current{nullptr};

AppSettingsStore::AppSettingsStore()
{
    all.push_back(std::make_unique<const FormatSettings>());
    g_current.store(all.back().get(), std::memory_order_release);
}

AppSettingsStore& store()
{
    static AppSettingsStore instance;
    return instance;
}

}  // namespace

const FormatSettings& AppFormatSettings()
{
    // Until the store is made (its first reader makes it) there is nothing to read.
    if (const FormatSettings* current = g_current.load(std::memory_order_acquire))
        return *current;
    store();
    return *g_current.load(std::memory_order_acquire);
}

void SetAppFormatSettings(const FormatSettings& settings)
{
    AppSettingsStore& s = store();
    std::lock_guard lock(s.mutex);
    s.all.push_back(std::make_unique<const FormatSettings>(settings));
    g_current.store(s.all.back().get(), std::memory_order_release);
}

}  // namespace zentra
