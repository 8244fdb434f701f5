/*
 * Converts between day numbers and the date and time texts of each dialect. The dialect's name is
 * compared exactly, and a routine that does not handle it answers with an empty text or 0 instead
 * of raising. The short overloads at the end only fill in the current settings and pass on to the
 * full ones.
 */
#include "storage/sql/sql_literal.h"

#include "storage/sql/sql_dialect.h"

#include "platform/format/date_text.h"

#include <QLocale>

namespace zentra::sql {

namespace {
// SqlTextToDate compares with this same text, so writing and reading of "no date" stay in
// agreement only while both use the constant.
const QString kNoDate = QStringLiteral("1900/01/01");
const QString kNoDateTime = QStringLiteral("1900/01/01 00:00:00");
}  // namespace

const FormatSettings& ProcessFormatSettings()
{
    // Built on the first call, once even if several threads arrive together; a later change of the
    // system locale is not picked up.
    static const FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

QString SqlDateLiteral(const QString& dialect, double date, const FormatSettings& app, const FormatSettings& process)
{
    if (dialect == dialect::MsAccess)
        return FormatDateTime(app.shortDateFormat, date, app);
    // The "/" in the pattern stands for the separator of the settings: with "-" there, 5 March
    // 2024 is written 2024-03-05. The text for 0 has fixed slashes.
    if (dialect == dialect::MsSqlServer)
        return date == 0 ? kNoDate : FormatDateTime(QStringLiteral("yyyy/mm/dd"), date, process);
    // The quoted hyphens are written literally, so the application's date separator cannot alter
    // the form the Oracle session reads.
    if (dialect == dialect::Oracle)
        return FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd"), date, app);
    return QString();
}

QString SqlTimeLiteral(const QString& dialect, double time, const FormatSettings& app)
{
    if (dialect == dialect::MsAccess || dialect == dialect::MsSqlServer)
        return FormatDateTime(app.longTimeFormat, time, app);
    if (dialect == dialect::Oracle)
        return FormatDateTime(QStringLiteral("hh':'nn':'ss"), time, app);
    return QString();
}

QString SqlDateTimeLiteral(const QString& dialect, double dateTime, const FormatSettings& app)
{
    if (dialect == dialect::MsAccess)
        return FormatDateTime(QStringLiteral("c"), dateTime, app);
    if (dialect == dialect::MsSqlServer)
        return dateTime == 0 ? kNoDateTime : FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), dateTime, app);
    if (dialect == dialect::Oracle)
        return FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd hh':'nn':'ss"), dateTime, app);
    return QString();
}

double SqlTextToDate(const QString& text, const QString& dialect, const FormatSettings& app)
{
    // Tested before the general reading, which would not give 0 for this text.
    if (dialect == dialect::MsSqlServer && text == kNoDate)
        return 0;
    if (dialect == dialect::MsAccess || dialect == dialect::MsSqlServer)
        return StrToDate(text, app);
    return 0;
}

double SqlTextToTime(const QString& text, const QString& dialect, const FormatSettings& app)
{
    if (dialect != dialect::MsAccess && dialect != dialect::MsSqlServer && dialect != dialect::Oracle)
        return 0;
    // TryStrToTime reports a bad text through its result and does not raise, so the 0 returned for
    // it looks the same as midnight.
    double value = 0;
    return TryStrToTime(text, value, app) ? value : 0;
}

QString SqlDateLiteral(const QString& dialect, double date)
{
    return SqlDateLiteral(dialect, date, AppFormatSettings(), ProcessFormatSettings());
}
QString SqlTimeLiteral(const QString& dialect, double time)
{
    return SqlTimeLiteral(dialect, time, AppFormatSettings());
}
QString SqlDateTimeLiteral(const QString& dialect, double dateTime)
{
    return SqlDateTimeLiteral(dialect, dateTime, AppFormatSettings());
}
double SqlTextToDate(const QString& text, const QString& dialect)
{
    return SqlTextToDate(text, dialect, AppFormatSettings());
}
double SqlTextToTime(const QString& text, const QString& dialect)
{
    return SqlTextToTime(text, dialect, AppFormatSettings());
}

}  // namespace zentra::sql
