#pragma once
// Built-ins that move rows between datasets: copying matching fields, appending every
// row of one dataset to another, and saving a query's rows into a new flat table. Also
// the Oracle key sequence of a working copy being inserted, and @@IDENTITY.

#include <QString>

#include <memory>

namespace zentra {

namespace db {
class Dataset;
}
class TZFlatTable;
class TZQuery;
class TZThread;

// For each field of the target, the source field of the same name (if any) goes into
// the target's current record: memo and blob fields by value, all others as text.
void CopyMatchingFields(TZFlatTable& target, db::Dataset& source);
// Appends every row of the source (a query, a flat table, any dataset), from its first,
// to the target.
void TMoveData(db::Dataset& source, TZFlatTable& target);
// Script form: source a query or flat table handle, target a flat table handle; other
// handles do nothing.
void TMoveData(const QString& sourceHandle, const QString& targetHandle, TZThread* context);

// A new flat table with one column per query field and a copy of the query's rows:
// texts keep their type and display width, counters become integers, other types keep
// their type without size. `indexEveryColumn` adds one index per column, named like it.
std::unique_ptr<TZFlatTable> SaveToClientDataSet(TZQuery& query, bool indexEveryColumn);
// Script form: a query handle and "1" to index every column; the new table's handle, "0"
// for a handle that is no query.
QString SaveToClientDataSet(const QString& queryHandle, const QString& indexFlag, TZThread* context);

// On "ORACLE", while a working copy (OpenTable handle) is inserting: its key field gets
// the next value of the sequence named after the key field followed by "_ID".
void TSetUniqueField(const QString& tableHandle, TZThread* context);

// The value of "SELECT @@IDENTITY" on the session's connection; empty when it cannot be read.
QString SelectIdentity(TZThread* context);

}  // namespace zentra
