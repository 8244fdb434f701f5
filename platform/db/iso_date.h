#pragma once
// Dates as the embedded provider stores them: ISO texts ("2026-12-13",
// "2026-12-13 08:30:00"), which compare and sort as the dates they stand for. Also the
// reader of the date literals the platform writes into SQL in the application's short
// date format.

#include "platform/format/format_settings.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace zentra::db {

// A date with its time of day, without the time-zone lookup a QDateTime costs.
struct DateParts {
    QDate date;
    QTime time;
    double dayNumber() const;
};
DateParts datePartsOf(double dayNumber);

// "yyyy-MM-dd", followed by " hh:mm:ss" unless the time is midnight.
QString isoDateText(const DateParts& value);
QString isoDateText(const QDateTime& value);

// Reads the stored text back (also the "T" form); nothing for any other text.
std::optional<DateParts> readIsoDateParts(std::string_view utf8);
std::optional<DateParts> readIsoDateParts(QStringView text);
std::optional<QDateTime> readIsoDateText(QStringView text);

// A whole date (day, month and year, in the settings' short date format), optionally
// followed by a time, as a day number; nothing for any other text.
std::optional<double> readDateLiteral(const QString& text, const FormatSettings& settings);

}  // namespace zentra::db
