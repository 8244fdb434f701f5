#pragma once
// The application's own descriptions kept in its system tables: which data-dictionary
// tables describe a table and its fields, the published tables and fields marked in the
// session's schema, and the first administrator of a new database.

#include "storage/schema/published_tables.h"

#include <QString>
#include <QStringList>

namespace zentra {

class TSTable;
class TZThread;

// The dictionary rows of a table ("T21": one row per table, "T22": one per field): the
// system dictionary for "OV_" tables, the local one for "e_" tables, else the
// application's, whose fields beginning "e_" are described in OV_PRO22.
struct DictionaryTables {
    QString tables;  // FILENAME, DESCR, PUB, UFIELD
    QString fields;  // [TABLE], FLDNAME, DESCR, PUB
};
DictionaryTables DictionaryTablesOf(const QString& table, const QString& field = {});
// The same for a table of the schema, which knows the dictionary its row was read from: a
// table of the local list keeps its descriptions there whatever its name.
DictionaryTables DictionaryTablesOf(const TSTable& table, const QString& field = {});

// The first row of a SELECT on the session (a client's through the server), its columns by
// position; empty texts when there is no row.
QStringList FirstRowOnSession(TZThread& session, const QString& sql, const QStringList& values, int columns);

// The first administrator of a new database on the session's own connection: the user
// "admin" (administrator and developer), its resource, resource group and the group's one
// item. No password is stored: the login asks the administrator for one at the first
// login, and stores it salted and hashed. Returns the new user's key.
QString CreateAdminUser(TZThread& session);

}  // namespace zentra
