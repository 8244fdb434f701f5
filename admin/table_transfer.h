#pragma once
// A table of the application's dictionary moved from one database to another: the target
// is created from the dictionary when it lacks the table, and its rows are replaced by the
// source's in one transaction of the target, so a failure mid-way leaves the target's
// rows as they were. Only the dictionary's own columns travel, every value bound.

#include <QString>

namespace zentra {

namespace db {
class Connection;
}
class TSTable;

// Creates the table (with its key) in the target from the dictionary in the target's
// dialect when the target lacks it; false when it had it already.
bool CreateTableIfMissing(const TSTable& table, db::Connection& target, const QString& targetDialect);

// Returns the rows written.
int TransferTable(const TSTable& table, db::Connection& source, db::Connection& target, const QString& targetDialect);

}  // namespace zentra
