#pragma once
// The application's format settings as the database layer needs them: reading the short
// date literals that the platform writes into SQL, and showing field values as text.
// The caller passes the application's own settings; the defaults are the system's
// out-of-the-box Greek ones.

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace zentra::db {

struct ValueFormat {
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");  // "/" stands for dateSeparator
    QString longTimeFormat = QStringLiteral("hh:nn:ss");     // ":" stands for timeSeparator
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QChar decimalSeparator = u',';
};

// A date, optionally followed by a time, written in the settings' short date format;
// nothing when the text is not such a date.
std::optional<QDateTime> readAppDateTime(const QString& text, const ValueFormat& format);

// Short date, a blank and long time; the time is left out at midnight.
QString formatAppDateTime(const QDateTime& value, const ValueFormat& format);
QString formatAppDateTime(const QDate& date, const QTime& time, const ValueFormat& format);

// Shortest text that reads back as the same number, with the settings' decimal separator.
QString formatAppFloat(double value, const ValueFormat& format);

// The ISO text a date is stored as: "yyyy-MM-dd", with " hh:mm:ss" unless at midnight.
QString isoDateText(const QDateTime& value);
// Reads the stored ISO text back (also the "T" form); nothing for any other text.
std::optional<QDateTime> readIsoDateText(QStringView text);

// The same without building a QDateTime (which costs a time-zone lookup), for reading
// many stored dates: the date and the time of day.
struct DateParts {
    QDate date;
    QTime time;
    double dayNumber() const;
};
std::optional<DateParts> readIsoDateParts(std::string_view utf8);
std::optional<DateParts> readIsoDateParts(QStringView text);

}  // namespace zentra::db
