#pragma once
// A row another session holds locked (its record lock, a lease of that session) is that
// session's to change. On SQLite a table with live locks carries, on each connection that
// met them, one guard: temporary triggers that hand the key of each row inserted, changed
// or removed to a function of the server, which refuses the statement when the row is in
// the set of locked rows the running request was given (LockedRowsScope), naming its
// holder. Outside such a request the set is empty and every row passes. The guards judge
// the table SQLite writes, whatever name the statement used, and their cost is one look-up
// per row written of a table with locks, however many locks there are. The rows are the
// record locks' (documents/); the scope that runs the statement installs the guards
// (query_services_rules.h).

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

namespace zentra {

// A row a live lock of another session holds.
struct LockedRow {
    QString table, keyField, key, holder;
};

// What a statement is told of a row it may not change.
QString LockedRowRefusal(const LockedRow& row);

// The name of the guard of `table` (any case): the prefix of its triggers' names.
QString LockedTableGuardName(const QString& table);

// The statements that make the guard of `table` keyed by `keyField`; none when either is
// no plain name. Their triggers' names start with LockedTableGuardName(table).
QStringList LockedTableGuard(const QString& table, const QString& keyField);

// Registers on `db` the function the guards call.
void InstallLockedRowFunction(sqlite3* db);

// While it lives, the guards on this thread refuse to write `rows`; restores the set
// before.
class LockedRowsScope {
public:
    explicit LockedRowsScope(const std::vector<LockedRow>& rows);
    ~LockedRowsScope();
    LockedRowsScope(const LockedRowsScope&) = delete;
    LockedRowsScope& operator=(const LockedRowsScope&) = delete;

private:
    QHash<QString, QString> m_before;
};

}  // namespace zentra
