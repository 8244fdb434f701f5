/*
 * Picks the dictionary tables for a table and field, reads one row of a SELECT as texts, and
 * writes the first user's rows. The overload for a schema table goes by the list the table was
 * read from and falls back on the overload that goes by name. The inserts run on one session and
 * must keep their order, as the later rows carry the keys of the earlier ones.
 */
#include "devtools/dictionary_tools.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"

namespace zentra {

DictionaryTables DictionaryTablesOf(const QString& table, const QString& field)
{
    // Prefixes are matched with their case, so "ov_user" would count as an application table and
    // get OV_ZEN21.
    if (table.startsWith(QLatin1String("OV_")))
        return {QStringLiteral("OV_SYS21"), QStringLiteral("OV_SYS22")};
    if (table.startsWith(QLatin1String("e_")))
        return {QStringLiteral("OV_LOC21"), QStringLiteral("OV_LOC22")};
    return {QStringLiteral("OV_ZEN21"),
            field.startsWith(QLatin1String("e_")) ? QStringLiteral("OV_PRO22") : QStringLiteral("OV_ZEN22")};
}

DictionaryTables DictionaryTablesOf(const TSTable& table, const QString& field)
{
    if (table.syslist)
        return {QStringLiteral("OV_SYS21"), QStringLiteral("OV_SYS22")};
    if (table.loclist)
        return {QStringLiteral("OV_LOC21"), QStringLiteral("OV_LOC22")};
    // "ZEN" has neither prefix, so the list wins over the table's own name: a table of this list
    // named "e_X" still gets OV_ZEN21. The field's prefix goes on choosing between OV_PRO22 and
    // OV_ZEN22.
    if (table.zenlist)
        return DictionaryTablesOf(QStringLiteral("ZEN"), field);
    return DictionaryTablesOf(table.name, field);
}

QString CreateAdminUser(TZThread& session)
{
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_USER (UNAME, NUNAME, ISADMIN, ISDEVELOPER, CEO_DASHBOARD) "
                                    "VALUES (:U, :N, :A, :D, :C)"),
                     {QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("1"),
                      QStringLiteral("1")});
    // Read before the next INSERT on the session makes another key.
    const QString user = LastInsertedKey(&session);
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_RESOURCE (RECID, RTITLE, RTYPE, RNAME) VALUES (:R, :T, :Y, :N)"),
                     {user, QStringLiteral("admin"), QStringLiteral("OV_USER"), QStringLiteral("Associate")});
    const QString resource = LastInsertedKey(&session);
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_RESOURCE_GROUP (RECID, GTITLE, RTYPE) VALUES (:R, :T, :Y)"),
                     {user, QStringLiteral("admin"), QStringLiteral("OV_USER")});
    const QString group = LastInsertedKey(&session);
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_RESOURCE_GROUP_ITM (OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT) "
                                    "VALUES (:G, :R, 100)"),
                     {group, resource});
    return user;
}

QStringList FirstRowOnSession(TZThread& session, const QString& sql, const QStringList& values, int columns)
{
    TZQuery query(&session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.Silent = true;
    query.UseClientMode();
    query.Activate(true);
    QStringList row;
    // The list has `columns` entries even without a row, so callers may index it untested.
    for (int i = 0; i < columns; ++i)
        row << (query.IsOpen() && !query.Eof() ? query.Field(i).asString() : QString());
    return row;
}

}  // namespace zentra
