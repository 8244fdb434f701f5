#pragma once
// A session's database connection as the data layer uses it: nested transactions on
// the session context, statements run without looking at their result, and the script
// built-ins that reach databases other than the session's own.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

namespace db {
class Connection;
}

class TZThread;

// Only the outermost begin and the matching commit or rollback reach the database;
// the level lives in the session context. Traced when the application parameter
// "OV_DEBUGTRACETRANS" is "TRUE"; a null session traces an error line and changes
// nothing.
void SessionBeginTrans(TZThread* session);
void SessionCommitTrans(TZThread* session);
void SessionRollbackTrans(TZThread* session);
// Runs `work` in a transaction of the session: committed when it returns, rolled back and
// raised again when it throws.
void InSessionTransaction(TZThread& session, const std::function<void()>& work);

// Runs the statement on the session's connection; every failure is swallowed.
void ExecSQLNoRows(const QString& sql, TZThread* session);

// A database connection a script opened (OpenDBConnection), named "DBCONN" followed by
// the decimal value of its own reference. Connecting that fails is logged and the
// connection is still returned, unconnected.
struct TDBConnection {
    QString Name;
    std::unique_ptr<db::Connection> Connection;
    TDBConnection();
    ~TDBConnection();
};
std::unique_ptr<TDBConnection> OpenDBConnection(const QString& connectionString);
// The connection's tables, system tables left out; raises when it is not connected.
QStringList GetDBConnTableNames(TDBConnection& connection);

}  // namespace zentra

namespace zentra {

namespace db {
class Dataset;
}
class TZQuery;
class TZTable;

// Gives a dataset the database connection held by a session context.
void SetDBConnection(TZQuery& query, TZThread* context);
void SetDBConnection(TZTable& table, TZThread* context);

// A dataset that rows are appended to or edited in, by field name: the three lists of
// LoadTableSchema. TDatasetRowWriter adapts a dataset of the data layer.
class TRowWriter {
public:
    virtual ~TRowWriter() = default;
    virtual void Append() = 0;
    virtual void Edit() = 0;  // the current row
    virtual void SetField(const QString& name, const QString& value) = 0;
    virtual void Post() = 0;
};

class TDatasetRowWriter final : public TRowWriter {
public:
    explicit TDatasetRowWriter(db::Dataset& dataset) : m_dataset(dataset) {}
    void Append() override;
    void Edit() override;
    void SetField(const QString& name, const QString& value) override;
    void Post() override;

private:
    db::Dataset& m_dataset;
};

// Describes one table reachable through the session's connection in the rows of the
// table list, field list and index list, in the columns of the system dictionary plus
// _order and F_DTYPE_DESCR, marked read-only in data and schema. Only on "MSSQLSERVER"
// (the name read as database.owner.table) and "MSACCESS"; any other dialect changes
// nothing. The name must be a plain (dotted) name; database errors raise, and rows
// posted before stay.
void LoadTableSchema(const QString& tableName, TRowWriter& tables, TRowWriter& fields, TRowWriter& indexes,
                     TZThread* session);

}  // namespace zentra
