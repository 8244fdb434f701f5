#pragma once
// Persisted recordsets: a dataset's rows saved to a file and opened back as a client
// table. The file is the flat table's own (TZFlatTable::saveToFile): field definitions
// and rows.

#include <QString>

namespace zentra {

namespace db {
class Dataset;
}
class TZQuery;
class TZTable;
class TZThread;

// Every row of the dataset, from its first, with one column per field (texts keep their
// size, counters become integers). The cursor ends past the last row. Raise on a field
// that cannot be stored or a file that cannot be written (EFCreateError, EInOutError).
void SaveToFile(db::Dataset& data, const QString& fileName);
void SaveToFile(TZQuery& query, const QString& fileName);
// The table's own rows, also while it works on an offline copy.
void SaveToFile(TZTable& table, const QString& fileName);
// Script form: a query, table dataset or flat table handle; other handles do nothing.
void TSaveToFile(const QString& handle, const QString& fileName, TZThread* context);

// The handle of a flat table loaded from such a file, open at its first row; empty on
// failure (shown to the user as "A_USERS_MESSAGE" and logged).
QString OpenClientTable(const QString& fileName, TZThread* context);
// Closes and frees a flat table handle; other handles do nothing.
void CloseClientTable(const QString& handle, TZThread* context);

}  // namespace zentra
