#pragma once
// The SQL texts of a dialect-aware table dataset: the command text that reads a table,
// the SELECT that seeks a record by index values, and the re-read after an append.

#include <QStringList>

namespace zentra::sql {

// The command text that reads `tableName`: "MSACCESS" the name itself, "MSSQLSERVER"
// SELECT * FROM [name], "ORACLE" SELECT * FROM name; empty for any other flavour (the
// table keeps its command text).
QString TableCommandText(const QString& dialect, const QString& tableName);

// A field of the index being sought: its name and its field type code.
struct SeekField {
    QString name;
    int type = 0;
};

// The statement that seeks in `tableName` by index values, on "MSSQLSERVER" and
// "ORACLE" (on "ORACLE" with its brackets turned into double quotes).
//
// With `schemaIndex` false the table has no schema entry and the index names one field:
// SELECT [t].* FROM [t] WHERE [t].[f] = v, with only the first value. With it, one
// condition per index field, the i-th field taking the i-th value, joined by " AND ".
//
// Text values (field types 1, 24) stand between quotes with inner quotes doubled; other
// values stand bare and must be numbers (an empty one is 0 for a schema index). Names
// holding a bracket, a non-number value, more than eleven fields or fewer values than
// fields raise.
QString SeekStatement(const QString& dialect, const QString& tableName, const QList<SeekField>& fields,
                      const QStringList& values, bool schemaIndex);

// Re-reads a table ordered by its key, so the record just appended is the last one.
QString ReReadStatement(const QString& tableName, const QString& keyFieldName);

}  // namespace zentra::sql
