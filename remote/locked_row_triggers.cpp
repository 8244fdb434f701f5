#include "remote/locked_row_triggers.h"

#include "remote/server_object_names.h"

#include <QRegularExpression>

#include <utility>

#include <sqlite3.h>

namespace zentra {

namespace {

// The rows the running request may not write, "TABLE\nkey" -> what it is told.
thread_local QHash<QString, QString> t_lockedRows;

QString rowKey(const QString& table, const QString& key)
{
    return table.toUpper() + u'\n' + key;
}

// Table and column names come from the lock table, which a client's request filled: only
// plain names go into a trigger.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// zentra_locked_row(table, key): fails the statement when the row is locked for this
// request; the key compared as text, as the lock keeps it.
void lockedRow(sqlite3_context* context, int, sqlite3_value** values)
{
    if (t_lockedRows.isEmpty() || sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto text = [](sqlite3_value* value) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)));
    };
    const auto found = t_lockedRows.constFind(rowKey(text(values[0]), text(values[1])));
    if (found == t_lockedRows.cend()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray refusal = found->toUtf8();
    sqlite3_result_error(context, refusal.constData(), int(refusal.size()));
}

}  // namespace

QString LockedRowRefusal(const LockedRow& row)
{
    return QStringLiteral("Record %1 of %2 is locked by user %3").arg(row.key, row.table, row.holder);
}

QString LockedTableGuardName(const QString& table)
{
    return ServerCheckName(QStringLiteral("lock_") + table.toUpper());
}

QStringList LockedTableGuard(const QString& table, const QString& keyField)
{
    if (!isPlainName(table) || !isPlainName(keyField))
        return {};
    const QString name = LockedTableGuardName(table);
    const QString check = QStringLiteral("zentra_locked_row('%1', %2.\"%3\")").arg(table.toUpper());
    // NEW as well, so that no insert or change of another row replaces the locked one
    // (INSERT OR REPLACE, UPDATE OR REPLACE).
    const QString oldRow = check.arg(QStringLiteral("OLD"), keyField);
    const QString newRow = check.arg(QStringLiteral("NEW"), keyField);
    const QString on = QStringLiteral(" ON main.\"%1\" BEGIN SELECT ").arg(table);
    return {
        QStringLiteral("CREATE TEMP TRIGGER %1_insert BEFORE INSERT%2%3; END").arg(name, on, newRow),
        QStringLiteral("CREATE TEMP TRIGGER %1_update BEFORE UPDATE%2%3, %4; END").arg(name, on, oldRow, newRow),
        QStringLiteral("CREATE TEMP TRIGGER %1_delete BEFORE DELETE%2%3; END").arg(name, on, oldRow),
    };
}

void InstallLockedRowFunction(sqlite3* db)
{
    sqlite3_create_function(db, "zentra_locked_row", 2, SQLITE_UTF8, nullptr, lockedRow, nullptr, nullptr);
}

LockedRowsScope::LockedRowsScope(const std::vector<LockedRow>& rows)
{
    QHash<QString, QString> locked;
    for (const LockedRow& row : rows)
        locked.insert(rowKey(row.table, row.key), LockedRowRefusal(row));
    m_before = std::exchange(t_lockedRows, std::move(locked));
}

LockedRowsScope::~LockedRowsScope()
{
    t_lockedRows = std::move(m_before);
}

}  // namespace zentra
