#pragma once
// Format settings the tests share: a day-first comma-decimal setting as on the system's
// usual installations, a month-first 12-hour setting, and a guard that restores the
// application's settings after a test changes them.

#include "platform/format/format_settings.h"

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zentra::test {

// Day-first, decimal comma, thousands full stop, 24-hour, "." between time fields.
inline FormatSettings commaDayFirst()
{
    FormatSettings s;
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.dateSeparator = u'/';
    s.timeSeparator = u'.';
    s.shortDateFormat = QStringLiteral("d/m/yyyy");
    s.longTimeFormat = QStringLiteral("h:nn:ss");
    s.timeAMString = QStringLiteral("πμ");
    s.timePMString = QStringLiteral("μμ");
    return s;
}

// Month-first, full stop decimal, 12-hour long time.
inline FormatSettings monthFirst()
{
    FormatSettings s;
    s.shortDateFormat = QStringLiteral("m/d/yyyy");
    s.shortTimeFormat = QStringLiteral("h:nn AMPM");
    s.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    return s;
}

class AppSettingsGuard {
public:
    explicit AppSettingsGuard(const FormatSettings& settings) : m_saved(AppFormatSettings())
    {
        SetAppFormatSettings(settings);
    }
    ~AppSettingsGuard() { SetAppFormatSettings(m_saved); }

private:
    FormatSettings m_saved;
};

}  // namespace zentra::test
