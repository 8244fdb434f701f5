#pragma once
// A row another session holds locked (its record lock, a lease of that session) is that
// session's to change: while a statement another user sent runs on SQLite, each such row of
// a table the statement names carries temporary triggers that refuse to insert over it,
// change or remove it, naming its holder. The rows are the record locks' (documents/); the
// scope that runs the statement makes and drops the triggers (query_services_rules.h).

#include <QString>
#include <QStringList>

namespace zentra {

// A row a live lock of another session holds.
struct LockedRow {
    QString table, keyField, key, holder;
};

// What a statement is told of a row it may not change.
QString LockedRowRefusal(const LockedRow& row);

// The statements that make the triggers guarding `row`, their names starting with
// `namePrefix`; none when the table or key column is no plain name. `names` gets the
// names of the triggers made.
QStringList LockedRowTriggers(const LockedRow& row, const QString& namePrefix, QStringList& names);

}  // namespace zentra
