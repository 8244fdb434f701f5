#pragma once
// SysDataToSchema: builds the dictionary from the system dictionary tables of the
// application's database and saves it as "OV_DATASYS.DB" (the system build, from the
// table list OV_SYS21 with OV_SYS22 and OV_SYS23 alone) or "data.db" (the full build,
// from OV_SYS21, OV_ZEN21 and OV_LOC21 with all their field and index tables).
// The rows come from a TSysDictSource over the session's connection.

#include "storage/schema/schema_build.h"

namespace zentra {

// Rows of a dictionary table or query as texts, with their column names.
struct TSysRows {
    QStringList columns;
    QList<QStringList> rows;

    // Position of the column named `name` ignoring letter case, or -1.
    int Column(const QString& name) const;
};

class TSysDictSource {
public:
    virtual ~TSysDictSource() = default;
    // Every row of the table (a table dataset opened on it); raises when it cannot be read.
    virtual TSysRows TableRows(const QString& table) = 0;
    // The rows of a query whose lines are in the Access flavour (the query rewrites them
    // for the session's dialect); raises when it fails.
    virtual TSysRows QueryRows(const QStringList& lines) = 0;
};

// One table list with its field and index tables, in reading order.
struct TSysList {
    QString tableList;
    QStringList fieldTables;
    QStringList indexTables;
    SysList list;
};
QList<TSysList> SysDictionaryLists(bool system);

// The queries of one table's field rows and index rows (names quoted as texts).
QStringList SysFieldRowsQuery(const QString& dialect, const QString& fieldTable, const QString& tableName);
QStringList SysIndexRowsQuery(const QString& dialect, const QString& indexTable, const QString& tableName);

inline const QString kSystemSchemaFile = QStringLiteral("OV_DATASYS.DB");
inline const QString kFullSchemaFile = QStringLiteral("data.db");

// Builds `schema` and hands it to `save` with the file name to write. A missing table
// or required column, or a failing query, raises out of the build before anything is
// saved; problems with indexes and relations go to the report.
using SchemaSaver = std::function<void(const TRdb& schema, const QString& fileName)>;
void SysDataToSchema(TRdb& schema, const QString& dialect, QStringList& report, TSysDictSource& source, bool system,
                     const SchemaSaver& save, const TSchemaBuilder::TraceSink& trace = {});

}  // namespace zentra
