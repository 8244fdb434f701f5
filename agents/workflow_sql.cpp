/*
 * Turns clock readings and stored texts into day numbers, and turns column lists into INSERT and
 * UPDATE statements for a session. In a day number the whole part is the date and the fraction the
 * time of day, so 0.25 is 06:00. Reading is lenient: a text that fits no known form becomes 0
 * rather than an error. RowWrite collects columns and values in call order, and nothing reaches
 * the database until Insert or Update hands the finished text to ExecuteStatement.
 */
#include "agents/workflow_sql.h"

#include "core/context/appl_clock.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

#include <cmath>

namespace zentra {

QDateTime WorkflowNow()
{
    return ApplicationNow();
}

double WorkflowToday()
{
    return daynum::fromDate(WorkflowNow().date());
}

double WorkflowTimeOfDay()
{
    return daynum::fromTime(WorkflowNow().time());
}

double WorkflowNowNumber()
{
    return WorkflowToday() + WorkflowTimeOfDay();
}

QString DateLiteral(const TZThread& session, double day)
{
    return u'\'' + sql::SqlDateLiteral(session.SqlFlavour, day) + u'\'';
}

QString TimeLiteral(const TZThread& session, double time)
{
    return u'\'' + sql::SqlTimeLiteral(session.SqlFlavour, time) + u'\'';
}

namespace {

double dayOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // "yyyy-MM-dd", with " HH:mm:ss" or "THH:mm:ss" after it. Read without a time zone:
    // a local date-time would look the zone up for every row a scheduler step reads.
    const QDate date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        QTime time(0, 0);
        // Nineteen characters guarantee a full eight-character time after the separator; with
        // less, or an unreadable time, the date counts as midnight.
        if (t.size() >= 19 && (t[10] == u' ' || t[10] == u'T')) {
            const QTime read = QTime::fromString(t.mid(11, 8), QStringLiteral("HH:mm:ss"));
            if (read.isValid())
                time = read;
        }
        return daynum::fromDateTime(QDateTime(date, time, Qt::UTC));
    }
    // The text the database layer gives a date column: the application's format.
    double value = 0;
    if (TryStrToDateTime(t, value, AppFormatSettings()))
        return value;
    // Last resort: the text may already be a day number, so "45000.5" gives 45000.5.
    bool ok = false;
    value = t.toDouble(&ok);
    return ok ? value : 0;
}

double timeOfText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // The time is the last eight characters both in "14:30:00" and in "2024-03-05 14:30:00".
    const QTime time = QTime::fromString(t.right(8), Qt::ISODate);
    if (time.isValid())
        return daynum::fromTime(time);
    // Otherwise only the fraction counts: 45000.75 gives 0.75, which is 18:00.
    const double value = dayOfText(t);
    return value - std::floor(value);
}

}  // namespace

// The date's own time is dropped before the other is added: "2024-03-05 14:30:00" with "08:15:00"
// gives that day plus 0.34375.
double StoredDayNumber(const QString& date, const QString& time)
{
    return std::floor(dayOfText(date)) + timeOfText(time);
}

double NumberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// Halves round away from zero: "2.5" gives 3 and "-2.5" gives -3.
qint64 WholeNumberOf(const QString& text)
{
    return static_cast<qint64>(std::llround(NumberOf(text)));
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 is written as "0.3".
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

RowWrite& RowWrite::Set(const QString& column, const QString& value)
{
    m_columns.append({column, u':' + column});
    m_values << value;
    return *this;
}

// Adds no bound value, so m_values can be shorter than m_columns and the two must not be paired by
// index.
RowWrite& RowWrite::Literal(const QString& column, const QString& sql)
{
    m_columns.append({column, sql});
    return *this;
}

void RowWrite::Insert(TZThread& session, const QString& table) const
{
    QStringList names, marks;
    for (const auto& [column, mark] : m_columns) {
        names << column;
        marks << mark;
    }
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     m_values);
}

void RowWrite::Update(TZThread& session, const QString& table, const QString& keyColumn, const QString& key) const
{
    QStringList sets;
    for (const auto& [column, mark] : m_columns)
        sets << column + QStringLiteral(" = ") + mark;
    // The key is appended last because :KEY_ is the last mark in the statement.
    ExecuteStatement(
        &session,
        QStringLiteral("UPDATE %1 SET %2 WHERE (%3 = :KEY_)").arg(table, sets.join(QStringLiteral(", ")), keyColumn),
        m_values + QStringList{key});
}

}  // namespace zentra
