#pragma once
// The data-definition statements that create, alter and reindex a dictionary table,
// per SQL dialect. Pure texts of the dictionary: the upgrade (schema_upgrade.h) runs
// them. Statements are lines of one query; on "ORACLE" the query's rewriting turns the
// brackets that remain into double quotes.

#include "storage/schema/schema_model.h"

namespace zentra::ddl {

// The column definition of `field` in CREATE TABLE, without its separator. The key-field
// form applies when `isKeyField` and the field's type is a numeric key type.
QString ColumnDefinition(const QString& dialect, const TSField& field, bool isKeyField);

// CREATE TABLE of the table's fields in order, one line per field, each followed by ","
// or, the last, by ")". `keyFieldName` names the key field.
QStringList CreateTableLines(const QString& dialect, const TSTable& table, const QString& keyFieldName);

// The statement that adds the missing column `field` to `tableName`.
QString AddColumnStatement(const QString& dialect, const QString& tableName, const TSField& field);

QString DropIndexStatement(const QString& dialect, const QString& tableName, const QString& indexName);

// CREATE INDEX: the first line, then one line per field of the index.
QStringList CreateIndexLines(const QString& dialect, const TSTable& table, const TSIndex& index);

}  // namespace zentra::ddl
