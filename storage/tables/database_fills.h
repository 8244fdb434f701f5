#pragma once
// Whether the database itself gives a row appended to a table values its insert did not
// name: a column's default or a trigger. A row appended where it gives none holds, once
// inserted, exactly the values written and the key the database gave, so it need not be
// read back.

#include <QString>

namespace zentra {

class TZThread;

// Asked of the SQLite provider, once per table while what the connection learnt of the
// schema holds (a transaction, or transactions with no schema change between them).
// Any other provider, or a connection outside a transaction, counts as filling.
bool DatabaseMayFillAppendedRows(TZThread& session, const QString& table);

}  // namespace zentra
