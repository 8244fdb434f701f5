#pragma once
// What the table and dictionary export files share: the file's column for a schema field,
// copying a database value into a file row, and finding the schema table a name names.

#include <QString>

namespace zentra {

class TSField;
class TSTable;
class TZFlatTable;
class TZThread;
namespace db {
class Field;
}

// The schema table of that name (letter case ignored) in the session's schema; none
// when the session has no schema or the schema lacks the table.
const TSTable* SchemaTableOf(const QString& table, const TZThread* context);

// The insert-or-update import and the dictionary operations build their statements only
// for "MSACCESS", "MSSQLSERVER" and "ORACLE"; on any other flavour they do nothing.
bool BuildsStatementsFor(const TZThread* context);

// The file column of a schema field: texts keep their size, a counter becomes a float
// (so an imported key is an ordinary value), every other type stays without size.
void AddExportColumn(TZFlatTable& file, const TSField& field);
// Every schema field of the table in schema order; with skipAux, not those whose name
// begins with "AUX_".
void AddExportColumns(TZFlatTable& file, const TSTable& table, bool skipAux);

// The current row's value of a database column into the file row being written, as
// text (blobs as bytes); NULL stays NULL.
void CopyFieldValue(db::Field& source, db::Field& target);

}  // namespace zentra
