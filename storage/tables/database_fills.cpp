/*
 * Tells whether SQLite may add values of its own to an inserted row, by looking for column
 * defaults and triggers. Answers are kept in the session's state by table name, and the database
 * is asked only for a table not yet known under the current structure. Where it cannot tell, the
 * answer is true.
 */
#include "storage/tables/database_fills.h"

#include "core/context/zthread.h"
#include "platform/db/connection.h"
#include "platform/db/row_store.h"
#include "platform/db/sqlite_driver.h"

#include <QHash>

namespace zentra {

namespace {

// The answers of one connection under one learnt schema, by upper-case table name.
struct FillingTables {
    const db::Connection* connection = nullptr;
    quint64 structure = 0;
    QHash<QString, bool> tables;
};

bool askDatabase(db::Connection& connection, const QString& table)
{
    // One row from either half is enough for a yes. Any trigger on the table counts, even one for
    // UPDATE or DELETE.
    static const QString kAsk =
        QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE dflt_value IS NOT NULL "
                       "UNION ALL SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE");
    db::Connection::ReadStatement read = connection.takeRead(kAsk, true);
    read.statement->bind(0, table);
    read.statement->execute();
    db::RowStore store;
    store.reset(read.statement->columnCount());
    const bool fills = read.statement->fetch(store);
    // Given back under the same text and flag it was taken with.
    connection.giveBackRead(kAsk, true, std::move(read));
    return fills;
}

}  // namespace

bool DatabaseMayFillAppendedRows(TZThread& session, const QString& table)
{
    db::Connection* connection = session.Connection.get();
    const quint64 structure = connection ? connection->keptStructure() : 0;
    if (structure == 0 || !dynamic_cast<db::SqliteDriver*>(&connection->driver()))
        return true;
    FillingTables& kept = session.State<FillingTables>();
    // A different connection or structure number makes all kept answers stale, so they are dropped
    // together.
    if (kept.connection != connection || kept.structure != structure) {
        kept.connection = connection;
        kept.structure = structure;
        kept.tables.clear();
    }
    // Upper case lets one entry serve every spelling of the name.
    const QString name = table.toUpper();
    if (auto found = kept.tables.constFind(name); found != kept.tables.constEnd())
        return *found;
    const bool fills = askDatabase(*connection, table);
    kept.tables.insert(name, fills);
    return fills;
}

}  // namespace zentra
