/*
 * Copies descriptions and published flags from the data dictionary's PUB='1' rows onto entries of
 * the schema held by the session's application. Tables are marked first, then fields, each found
 * by name; no entry is created, so the schema has to be filled before the call. Without an
 * application or a schema it runs no query and returns 0.
 */
#include "storage/schema/published_tables.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra {

int LoadPublishedTables(TZThread& session)
{
    TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    if (!schema)
        return 0;
    int marks = 0;
    // The lists are read in this order, so a table found in several ends with the last one's
    // description and counts once per row.
    for (const char* dictionary : {"OV_SYS21", "OV_ZEN21", "OV_LOC21"})
        for (const ServiceRow& row :
             QueryRows(&session,
                       QStringLiteral("SELECT FILENAME, DESCR FROM %1 WHERE (PUB='1')").arg(QLatin1String(dictionary))))
            if (TSTable* table = schema->FindTable(row.value(QStringLiteral("FILENAME")))) {
                table->caption = row.value(QStringLiteral("DESCR"));
                table->pub = true;
                ++marks;
            }
    for (const char* dictionary : {"OV_SYS22", "OV_ZEN22", "OV_LOC22", "OV_PRO22"}) {
        // The sort keeps a table's rows together, so one lookup serves them all.
        const QList<ServiceRow> rows = QueryRows(
            &session, QStringLiteral("SELECT [TABLE], FLDNAME, DESCR FROM %1 WHERE (PUB='1') ORDER BY [TABLE]")
                          .arg(QLatin1String(dictionary)));
        QString tableName;
        TSTable* table = nullptr;
        for (const ServiceRow& row : rows) {
            // The table is looked up again only when it changes.
            if (row.value(QStringLiteral("TABLE")) != tableName || !table) {
                tableName = row.value(QStringLiteral("TABLE"));
                table = schema->FindTable(tableName);
            }
            if (TSField* field = table ? table->FindFieldDef(row.value(QStringLiteral("FLDNAME"))) : nullptr) {
                field->caption = row.value(QStringLiteral("DESCR"));
                field->pub = true;
                ++marks;
            }
        }
    }
    return marks;
}

}  // namespace zentra
