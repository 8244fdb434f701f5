#pragma once
// The number, date and time formats every text conversion of the system follows.
// The application takes one set from the user's default locale at start-up and every
// layer reads numbers and dates with it, so that what one routine writes another reads
// back. The C locale is never involved.
//
// Date and time patterns use the letters of FormatDateTime (date_text.h): "d", "m",
// "yyyy", "h", "nn", "ss", "AMPM"; "/" and ":" in a pattern stand for the date and time
// separators below.

#include <QString>

#include <array>

class QLocale;

namespace zentra {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    std::array<QString, 12> shortMonthNames{// January first
                                            QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                            QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                            QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                            QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    std::array<QString, 12> longMonthNames{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    std::array<QString, 7> shortDayNames{// Sunday first
                                         QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                         QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                         QStringLiteral("Sat")};
    std::array<QString, 7> longDayNames{
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    // A two-digit year is read as the year within the hundred years that begin this
    // many years before the current year; 0 puts it in the current century.
    int twoDigitYearCenturyWindow = 50;

    // The fixed default (also what a default-constructed struct holds): full stop decimal, comma thousands, day-first "dd/mm/yyyy"
    // dates and 24-hour "hh:nn:ss" times, English month and day names. Used until the
    // application installs the user's settings, and by tests.
    static FormatSettings invariant();

    // The formats of a locale, translated to FormatDateTime patterns. A two-digit year
    // in the locale's short date becomes four digits: dates are written with the short
    // date format and read back, and a two-digit year would move old dates (birth
    // dates, contract starts) into the wrong century on the way.
    static FormatSettings fromLocale(const QLocale& locale);
};

// The application's format settings. Set once at start-up
// (SetAppFormatSettings(FormatSettings::fromLocale(QLocale::system()))) and only read afterwards, from any thread. Until set they
// are FormatSettings::invariant(). The reference stays valid for the life of the
// process, even across a later SetAppFormatSettings.
const FormatSettings& AppFormatSettings();
void SetAppFormatSettings(const FormatSettings& settings);

}  // namespace zentra
