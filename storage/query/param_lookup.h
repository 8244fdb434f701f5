#pragma once
// LookUp reads one column of the row found through a named index of a schema table;
// GetApplParameter reads a named parameter from the application parameters, the
// platform parameter table or the application's own parameter tables. Both run on the
// caller's session context and never raise.

#include <QStringList>

namespace zentra {

class TZThread;

// The field's text in the first row whose index fields equal `keys` (one per field, in
// order); `defaultValue` when the table, index, field or row is missing, a key is empty,
// the value is empty or the statement fails. Table and field names are checked against
// the schema; text keys are quoted with inner quotes doubled, other keys must be numbers.
QString LookUp(const QString& table, const QString& indexName, const QStringList& keys, const QString& field,
               const QString& defaultValue, TZThread* context);

// "OV_" names come from the application parameters; others from OV_PARAMET, then from
// e_PARAMET ("e_" and "ee_" names) or PARAMET. "<error>" when reading OV_PARAMET fails.
QString GetApplParameter(const QString& name, TZThread* context);

// The script built-ins, arguments as the script gave them.
// LookUp: table, index, key, field, default — or table, index, key 1, key 2, field,
// default; any other count gives an empty text.
QString LookUpBuiltin(const QStringList& args, TZThread* context);
// LookUpId: table, key, field — through the index named after the table's key column.
QString LookUpId(const QString& table, const QString& key, const QString& field, TZThread* context);

}  // namespace zentra
