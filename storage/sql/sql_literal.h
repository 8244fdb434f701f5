#pragma once
// Dates and times as SQL text per dialect, and their readers. The literals carry no
// quotes of their own: callers put them between single quotes. A date of 0 stands for no
// date; on "MSSQLSERVER" it is written and read back as the first day of 1900.
//
// "MSACCESS" follows the application's settings; "MSSQLSERVER" writes year first with
// the date separator of the process's settings (dates) or of the application (dates
// with times); "ORACLE" writes ISO texts (yyyy-mm-dd, hh:nn:ss), which the Oracle
// connection reads with its session date format set to match (YYYY-MM-DD HH24:MI:SS).

#include "platform/format/format_settings.h"

#include <QString>

namespace zentra::sql {

// The formats of the process's regional settings (the system locale), read once.
const FormatSettings& ProcessFormatSettings();

QString SqlDateLiteral(const QString& dialect, double date, const FormatSettings& app, const FormatSettings& process);
QString SqlTimeLiteral(const QString& dialect, double time, const FormatSettings& app);
QString SqlDateTimeLiteral(const QString& dialect, double dateTime, const FormatSettings& app);
// Raises EConvertError for a text that is not a date ("MSACCESS", "MSSQLSERVER"); any
// other dialect gives 0.
double SqlTextToDate(const QString& text, const QString& dialect, const FormatSettings& app);
// 0 when the text is not a time, and for a dialect other than the three.
double SqlTextToTime(const QString& text, const QString& dialect, const FormatSettings& app);

// The same with the application's and the process's settings.
QString SqlDateLiteral(const QString& dialect, double date);
QString SqlTimeLiteral(const QString& dialect, double time);
QString SqlDateTimeLiteral(const QString& dialect, double dateTime);
double SqlTextToDate(const QString& text, const QString& dialect);
double SqlTextToTime(const QString& text, const QString& dialect);

}  // namespace zentra::sql
