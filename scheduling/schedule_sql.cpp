/*
 * Runs the scheduler's statements on one session and converts between its values and texts. Reads
 * pass through forEach and writes through execute, and both turn a failure into the same neutral
 * message while the details are handed over separately. The free functions read columns with a
 * default for missing or null ones, and check keys and numbers that arrive as text.
 */
#include "scheduling/schedule_sql.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "platform/db/field_type.h"
#include "platform/db/iso_date.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "storage/query/logged_refusal.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_literal.h"

#include <cmath>

namespace zentra::sched {

// Fifteen digits drop the noise of binary sums, so 0.1 + 0.2 is written as 0.3; the decimal point
// is a dot in every locale.
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

namespace {

// What is raised may reach another computer and names neither the statement nor its values.
const QString kRefused = QStringLiteral("The database refused a statement of the scheduler");

}  // namespace

// The floor drops a time of day, so 45000.75 gives the date of day 45000.
QString ScheduleSql::date(double day) const
{
    return QStringLiteral("CDATE('%1')").arg(sql::SqlDateLiteral(m_session.SqlFlavour, std::floor(day)));
}

QString ScheduleSql::time(double fraction) const
{
    // The embedded provider's CDATE reads a number as a day number: a time of day is the
    // fraction of day 0. Other dialects take their time literal.
    if (m_session.SqlFlavour.isEmpty() || m_session.SqlFlavour == dialect::MsAccess)
        return QStringLiteral("CDATE(%1)").arg(QString::number(fraction, 'g', 17));
    return QStringLiteral("CDATE('%1')").arg(sql::SqlTimeLiteral(m_session.SqlFlavour, fraction));
}

// The callback gets the query itself, standing on the current row, and should read from it without
// moving it.
void ScheduleSql::forEach(const QString& sql, const QStringList& values, const std::function<void(TZQuery&)>& row) const
{
    TZQuery query(&m_session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Activate(true);
    // A refused SELECT shows as a query that did not open, so this test must come before the rows
    // are read.
    if (!query.IsOpen())
        RaiseLoggedRefusal(kRefused, query);
    for (query.First(); !query.Eof(); query.Next())
        row(query);
}

// Gives the first column of the first row, or an empty text when there are no rows. Later rows are
// still walked through, so statements should return few.
QString ScheduleSql::value(const QString& sql, const QStringList& values) const
{
    QString result;
    bool first = true;
    forEach(sql, values, [&](TZQuery& query) {
        if (first)
            result = query.Field(0).asString();
        first = false;
    });
    return result;
}

void ScheduleSql::execute(const QString& sql, const QStringList& values) const
{
    TZQuery query(&m_session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    try {
        // Unlike opening, a failed write arrives here as an exception and is converted to the
        // common refusal.
        query.Execute();
    } catch (const std::exception& e) {
        RaiseLoggedRefusal(kRefused, QString::fromUtf8(e.what()));
    }
}

// Works only for tables whose key column bears the table's own name.
QString ScheduleSql::lastKey(const QString& table) const
{
    return value(QStringLiteral("SELECT MAX(%1) FROM %1").arg(table));
}

QString Text(TZQuery& query, const QString& column)
{
    const db::Field* field = query.FindField(column);
    return field && !field->isNull() ? field->asString() : QString();
}

double Number(TZQuery& query, const QString& column)
{
    const db::Field* field = query.FindField(column);
    if (!field || field->isNull())
        return 0;
    return StrToFloatApp(field->asString(), 0);
}

// Gives day numbers whatever type the column has; null and missing both read as 0, which callers
// cannot tell from a stored 0.
double Days(TZQuery& query, const QString& column)
{
    const db::Field* field = query.FindField(column);
    if (!field || field->isNull())
        return 0;
    if (!db::isTextType(field->dataType()))
        return field->asFloat();
    // A database that keeps times in a text column: the stored moment, or a time of day.
    const QString text = field->asString().trimmed();
    // A full moment is tried first, and only a text that is not one is read as a time of day.
    if (const auto moment = db::readIsoDateParts(QStringView(text)))
        return moment->dayNumber();
    return TimeTextToValue(text, AppFormatSettings());
}

// Subtracting the floor keeps the result from 0 up to 1 even before day 0: -0.25 gives 0.75.
double TimeOfDay(TZQuery& query, const QString& column)
{
    const double moment = Days(query, column);
    return moment - std::floor(moment);
}

// Returns the number written anew, so " 042 " becomes "42". An empty text passes as no key;
// anything else that is not an integer raises.
QString Key(const QString& text, const QString& what)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    const qlonglong key = trimmed.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a key of %2").arg(text, what));
    return QString::number(key);
}

// Stricter than Key: an empty text raises too, as does a number beyond the range of int.
int Integer(const QString& text, const QString& what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a whole number (%2)").arg(text, what));
    return value;
}

// Entries that are not integers are dropped: "4", "x" and "07" give "4,7". With none left, NULL
// keeps an IN list valid and matches no row.
QString KeyList(const QStringList& keys)
{
    QStringList plain;
    for (const QString& key : keys) {
        bool ok = false;
        const qlonglong value = key.trimmed().toLongLong(&ok);
        if (ok)
            plain << QString::number(value);
    }
    return plain.isEmpty() ? QStringLiteral("NULL") : plain.join(u',');
}

}  // namespace zentra::sched
