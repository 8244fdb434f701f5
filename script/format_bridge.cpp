#include "script/format_bridge.h"

#include "platform/base/day_number.h"
#include "script/script_error.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace zentra {

QString FloatToStrApp(double value, const ScriptFormatSettings& fs) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // "1e+20" → "1E20", "1e-05" → "1E-5"
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + u'E' + QString::number(exp);
    }
    if (fs.decimalSeparator != u'.') s.replace(u'.', fs.decimalSeparator);
    return s;
}

bool TryStrToFloatApp(const QString& text, double& value, const ScriptFormatSettings& fs) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    if (fs.decimalSeparator != u'.') {
        if (t.contains(u'.')) return false;
        t.replace(fs.decimalSeparator, u'.');
    }
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) return false;
    value = v;
    return true;
}

double StrToFloatApp(const QString& text, double def, const ScriptFormatSettings& fs) {
    double v = def;
    return TryStrToFloatApp(text, v, fs) ? v : def;
}

qint64 StrToInt64Safe(const QString& text, qint64 def) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : def;
}

qint64 StrToInt64Strict(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

namespace {

// Order of day, month and year in the short date format: 'd', 'm', 'y' in sequence.
QString dateOrder(const QString& format) {
    QString order;
    for (QChar c : format.toLower()) {
        const char16_t u = c.unicode();
        if ((u == 'd' || u == 'm' || u == 'y') && !order.contains(c)) order += c;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

}  // namespace

double StrToDateApp(const QString& text, double def, const ScriptFormatSettings& fs) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return def;
    // A time part after the date is allowed and ignored.
    const QString datePart = t.section(u' ', 0, 0);
    const QStringList parts = datePart.split(fs.dateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return def;
    int nums[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        nums[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].startsWith(u'-') || parts[i].startsWith(u'+')) return def;
    }
    const QString order = dateOrder(fs.shortDateFormat);
    int d = 0, m = 0, y = QDate::currentDate().year();
    int k = 0;
    for (QChar c : order) {
        if (parts.size() == 2 && c == u'y') continue;
        const int v = nums[k++];
        if (c == u'd') d = v;
        else if (c == u'm') m = v;
        else {
            y = v;
            if (parts[order.indexOf(u'y')].size() <= 2) y += y < 50 ? 2000 : 1900;
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid()) return def;
    return daynum::fromDate(date);
}

double StrToTimeApp(const QString& text, double def, const ScriptFormatSettings& fs) {
    const QStringList parts = text.trimmed().split(fs.timeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return def;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0) return def;
    }
    if (v[0] > 23 || v[1] > 59 || v[2] > 59) return def;
    return (v[0] * 3600 + v[1] * 60 + v[2]) / 86400.0;
}

QString FormatDateTimeApp(const QString& pattern, double dayNumber, const ScriptFormatSettings& fs) {
    const QDateTime dt = daynum::toDateTime(dayNumber);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QLocale en(QLocale::English);
    QString out;
    const QString p = pattern;
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n;) {
        const QChar c = p[i];
        const char16_t lc = c.toLower().unicode();
        int run = 1;
        while (i + run < n && p[i + run].toLower() == c.toLower()) ++run;
        if (c == u'"' || c == u'\'') {
            const int close = static_cast<int>(p.indexOf(c, i + 1));
            const int end = close < 0 ? n : close;
            out += p.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        switch (lc) {
        case 'd':
            if (run == 1) out += QString::number(d.day());
            else if (run == 2) out += QString::asprintf("%02d", d.day());
            else if (run == 3) out += en.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += en.dayName(d.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'm':
            if (run == 1) out += QString::number(d.month());
            else if (run == 2) out += QString::asprintf("%02d", d.month());
            else if (run == 3) out += en.monthName(d.month(), QLocale::ShortFormat);
            else out += en.monthName(d.month(), QLocale::LongFormat);
            break;
        case 'y':
            out += run <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::asprintf("%04d", d.year());
            break;
        case 'h':
            out += run == 1 ? QString::number(t.hour()) : QString::asprintf("%02d", t.hour());
            break;
        case 'n':
            out += run == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
            break;
        case 'z':
            out += run == 1 ? QString::number(t.msec()) : QString::asprintf("%03d", t.msec());
            break;
        case '/':
            for (int k = 0; k < run; ++k) out += fs.dateSeparator;
            break;
        case ':':
            for (int k = 0; k < run; ++k) out += fs.timeSeparator;
            break;
        default:
            out += p.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString DateToStrApp(double dayNumber, const ScriptFormatSettings& fs) {
    return FormatDateTimeApp(fs.shortDateFormat, dayNumber, fs);
}

QString FormatFloatApp(const QString& pattern, double value, const ScriptFormatSettings& fs) {
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int maxDec = static_cast<int>(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDec = static_cast<int>(fracPart.count(u'0'));
    const int minInt = static_cast<int>(intPart.count(u'0'));
    const bool thousands = intPart.contains(u',');
    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString ip = digits.section(u'.', 0, 0);
    QString fp = digits.section(u'.', 1);
    while (fp.size() > minDec && fp.endsWith(u'0')) fp.chop(1);
    if (ip == u"0" && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    if (thousands) {
        for (qsizetype k = ip.size() - 3; k > 0; k -= 3) ip.insert(k, fs.thousandSeparator);
    }
    QString out = ip;
    if (!fp.isEmpty()) out += fs.decimalSeparator + fp;
    const bool negative = value < 0 && (out.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return negative ? u'-' + out : out;
}

}  // namespace zentra
