#pragma once
// The pass below the Access flavour on the embedded provider: statements written for
// Access run on SQLite with the same results, so no caller can tell the difference.
//   "text"            -> 'text'                 a & b        -> ZCONCAT(a , b)
//   #12/31/2026#      -> '2026-12-31'           '31/12/2026' -> '2026-12-31' (the
//   application's short date format; not where the statement's tables show the text
//   goes into or is compared with a text column)
//   @@IDENTITY        -> last_insert_rowid()    SELECT TOP n ... -> SELECT ... LIMIT n
//   Sum(X) AS A, [A]*2  -> Sum(X) AS A, (Sum(X))*2   (a select item using an earlier alias;
//   the name an item gives, as in AMOUNT AS amt, CODE AS AMT, stays)
//   CREATE TABLE / ALTER TABLE ADD: Access types mapped to types with the right affinity,
//   text columns comparing without regard to case (collation ZNOCASE)
//   CREATE INDEX i ON t, DROP INDEX i ON t: index names made unique per table.
// CDATE, VAL, IIF, NZ, YEAR, MONTH, DAY, ZCONCAT and a case-insensitive LIKE are registered
// functions of the connection (sqlite_functions.h).

#include "platform/format/format_settings.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace zentra::db {

struct TranslationContext {
    FormatSettings format;
    // A table's columns in order, each with whether it holds dates; empty when unknown.
    std::function<QList<QPair<QString, bool>>(const QString& table)> columnsOf;
};

QString translateAccessSql(QStringView sql, const TranslationContext& context);

// The name an index of a table is stored under, and the index name read back from it.
QString indexStorageName(const QString& table, const QString& index);
QString indexNameFromStorage(const QString& table, const QString& stored);

// The SQLite column type for an Access column type ("STRING", {40}); create is false in
// ALTER TABLE ... ADD, where a counter cannot be a key.
QString sqliteColumnType(const QString& accessType, const QList<int>& sizes, bool create);

}  // namespace zentra::db
