/*
 * Opens database connections and tables on them for callers that hold only string handles. A
 * connection handle leads to a shared connection, and each table opened on it holds a share of its
 * own, so the two handles may be closed in either order. Table names are checked before they reach
 * the dataset, and errors in opening or closing a table are reported instead of thrown.
 */
#include "storage/sql/conn_tables.h"

#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"
#include "storage/sql/db_connection.h"
#include "storage/storage_ports.h"
#include "storage/tables/table_builtins.h"

namespace zentra {

namespace {

bool IsPlainPart(QStringView part)
{
    // An empty part fails, so a name with a leading, trailing or doubled dot is refused.
    if (part.isEmpty() || part.front().isDigit())
        return false;
    for (const QChar c : part) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'$' && c != u'#')
            return false;
    }
    return true;
}

// The name as the dataset takes it: brackets dropped (the dataset quotes names itself).
QString CheckedTableName(const QString& name)
{
    if (!IsCheckedTableName(name))
        throw Exception(QStringLiteral("Invalid table name: %1").arg(name));
    // "[Order Lines]" becomes Order Lines; a name without brackets goes through as it is.
    if (name.startsWith(u'['))
        return name.mid(1, name.size() - 2);
    return name;
}

}  // namespace

QString OpenDBConnectionHandle(const QString& connectionString)
{
    return storage_handles::Put(std::shared_ptr<TDBConnection>(OpenDBConnection(connectionString)));
}

void CloseDBConnection(const QString& handle)
{
    if (storage_handles::Find<TDBConnection>(handle))
        storage_handles::Release(handle);
}

bool IsCheckedTableName(const QString& name)
{
    // A bracketed name may hold spaces but is a single name, so a dot inside is refused. Without
    // brackets, dots separate parts that are checked one by one, as in dbo.ORDERS.
    if (name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']')) {
        // One name, without the characters that would split or end it.
        const QStringView inner = QStringView(name).mid(1, name.size() - 2);
        for (const QChar c : inner) {
            if (c == u'[' || c == u']' || c == u'.' || c == u'"' || c == u'`' || c.category() == QChar::Other_Control)
                return false;
        }
        return !inner.trimmed().isEmpty();
    }
    const auto parts = QStringView(name).split(u'.');
    for (const QStringView part : parts) {
        if (!IsPlainPart(part))
            return false;
    }
    return true;
}

QString OpenConnTable(const QString& connectionHandle, const QString& tableName, TZThread*)
{
    try {
        const auto connection = storage_handles::Find<TDBConnection>(connectionHandle);
        if (!connection || !connection->Connection)
            throw Exception(QStringLiteral("Not a database connection: %1").arg(connectionHandle));
        // The table keeps its connection alive: a script may close the connection first.
        std::shared_ptr<db::SqlDataset> table(new db::SqlDataset(connection->Connection.get()),
                                              [connection](db::SqlDataset* data) { delete data; });
        if (!tableName.isEmpty())
            table->setTableName(CheckedTableName(tableName));
        table->open();
        // Stored as db::Dataset, the type CloseConnTable looks it up by; the two must stay the
        // same.
        return storage_handles::Put<db::Dataset>(std::move(table));
    } catch (const std::exception& error) {
        ReportStorageError(error);
        return {};
    }
}

void CloseConnTable(const QString& handle, TZThread*)
{
    const auto table = storage_handles::Find<db::Dataset>(handle);
    if (!table)
        return;
    // The handle is released first, so it is gone even if closing raises; the local pointer keeps
    // the table alive for the close.
    storage_handles::Release(handle);
    try {
        table->close();
    } catch (const std::exception& error) {
        ReportStorageError(error);
    }
}

}  // namespace zentra
