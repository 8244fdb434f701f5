/*
 * Works out numbers for data entry by reading only. AutoNum adds an increment to a column's
 * maximum; EventAutoNum looks up a next number kept in the database. The table overload merely
 * collects the row's three texts and leaves the decision to the overload that takes them.
 */
#include "storage/query/auto_num.h"

#include "platform/db/field.h"
#include "platform/format/number_text.h"
#include "storage/query/param_lookup.h"
#include "storage/sql/sql_text.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "storage/tables/ztable.h"

namespace zentra {

QString AutoNum(const QString& table, const QString& field, qint64 increment, TZThread* context)
{
    qint64 highest = 0;
    try {
        const QString statement =
            QStringLiteral("SELECT MAX(") + sql::Bracketed(field) + QStringLiteral(") FROM ") + sql::Bracketed(table);
        // Only the first value counts (SelectFrom joins a row's values with code 1).
        highest = StrToInt64Safe(SelectFrom(statement, context).section(QChar(1), 0, 0), 0);
    } catch (const std::exception&) {
        highest = 0;  // a name that cannot stand in a statement: as a failed statement
    }
    // With a highest value of 41 and an increment of 1 the answer is "42"; for an empty table it
    // is "1".
    return QString::number(highest + increment);
}

QString EventAutoNum(const TEventNumbering& event, TZThread* context)
{
    const bool numbered = !event.number.isEmpty() && event.number != QLatin1String(" ");
    if (numbered || !event.appending || event.eventType.isEmpty())
        return event.number;
    const QString byType = LookUp(QStringLiteral("OV_T_EVENT"), QStringLiteral("OV_T_EVENT"), {event.eventType},
                                  QStringLiteral("AUTONUM"), QString(), context);
    if (event.series.isEmpty())
        return byType;
    // The keys follow the order of the index fields, type before series. A series that is not
    // found gives an empty text; the type's number does not step in for it.
    return LookUp(QStringLiteral("OV_T_EVENT_SEIR"), QStringLiteral("TSEIRA"), {event.eventType, event.series},
                  QStringLiteral("AUTONUM"), QString(), context);
}

QString EventAutoNum(TZTable& events, bool appending, TZThread* context)
{
    // A missing column reads as an empty text, as does a null offline value or any column of a
    // closed dataset. A row without a SEIRA column is therefore numbered by its type.
    auto text = [&](const QString& name) -> QString {
        if (events.Offline && events.OfflineCopy) {
            TZFlatField* field = events.OfflineCopy->findField(name);
            return field && !field->isNull() ? field->asString() : QString();
        }
        db::Field* field = events.FindField(name);
        return field && events.IsActive() ? field->asString() : QString();
    };
    TEventNumbering event;
    event.number = text(QStringLiteral("NUMBER"));
    event.series = text(QStringLiteral("SEIRA"));
    event.eventType = text(QStringLiteral("OV_T_EVENT"));
    event.appending = appending;
    return EventAutoNum(event, context);
}

}  // namespace zentra
