/*
 * Puts nested transactions and statements without results on a session's connection, and opens
 * separate connections for scripts. Each transaction call goes through run, which builds a
 * short-lived TTransSession over the session's connection and TransLevel and hands it to the
 * function of the same name that works on that view. Commit and rollback look at the level first
 * and, when it was 1, run the session event after the operation has returned.
 */
#include "storage/sql/db_connection.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "storage/sql/sql_transactions.h"

namespace zentra {

namespace {

// The transaction control of a session's connection.
class SessionConnection final : public TTransactionConnection {
public:
    explicit SessionConnection(db::Connection* connection) : m_connection(connection) {}
    bool InTransaction() const override { return m_connection && m_connection->inTransaction(); }
    void BeginTrans() override { checked().beginTrans(); }
    void CommitTrans() override { checked().commitTrans(); }
    void RollbackTrans() override { checked().rollbackTrans(); }

private:
    // Begin, commit and rollback come through here, so a session without a connection raises an
    // error instead of dereferencing null; InTransaction answers false in that case.
    db::Connection& checked()
    {
        if (!m_connection)
            throw Exception(QStringLiteral("The session has no database connection"));
        return *m_connection;
    }
    db::Connection* m_connection;
};

template <typename Operation>
void run(TZThread* session, Operation operation)
{
    if (!session) {
        operation(nullptr, LogTrace);
        return;
    }
    SessionConnection connection(session->Connection.get());
    TTransSession trans{connection, session->TransLevel, quint64(reinterpret_cast<quintptr>(session)),
                        GetAppParam(session->Application, QStringLiteral("OV_DEBUGTRACETRANS"))
                            == QLatin1String("TRUE")};
    operation(&trans, LogTrace);
}

}  // namespace

void SessionBeginTrans(TZThread* session)
{
    run(session, [](TTransSession* s, const TransTrace& t) { SessionBeginTrans(s, t); });
}

void SessionCommitTrans(TZThread* session)
{
    // Read before the run, which lowers the level: at level 2 the commit only steps down to 1 and
    // no event follows. If the commit throws, the event is skipped too.
    const bool outermost = session && session->TransLevel == 1;
    run(session, [](TTransSession* s, const TransTrace& t) { SessionCommitTrans(s, t); });
    if (outermost)
        RunSessionEvent(*session, SessionEvent::Commit);
}

void SessionRollbackTrans(TZThread* session)
{
    const bool outermost = session && session->TransLevel == 1;
    run(session, [](TTransSession* s, const TransTrace& t) { SessionRollbackTrans(s, t); });
    if (outermost)
        RunSessionEvent(*session, SessionEvent::Rollback);
}

void InSessionTransaction(TZThread& session, const std::function<void()>& work)
{
    SessionBeginTrans(&session);
    try {
        work();
    } catch (...) {
        // Undo first, then raise the same exception again; the commit below is reached only when
        // work has returned.
        SessionRollbackTrans(&session);
        throw;
    }
    SessionCommitTrans(&session);
}

void ExecSQLNoRows(const QString& sql, TZThread* session)
{
    try {
        if (session && session->Connection)
            session->Connection->execute(sql);
    } catch (...) {
        // The caller learns nothing of a failure, by design.
    }
}

TDBConnection::TDBConnection() = default;
TDBConnection::~TDBConnection() = default;

std::unique_ptr<TDBConnection> OpenDBConnection(const QString& connectionString)
{
    auto made = std::make_unique<TDBConnection>();
    // The number is the address of the heap object, which stays the same when the returned
    // unique_ptr is moved, so the name is unique among connections alive at once.
    made->Name = QStringLiteral("DBCONN") + QString::number(quintptr(made.get()));
    made->Connection = std::make_unique<db::Connection>();
    made->Connection->setConnectionString(connectionString);
    try {
        made->Connection->open();
    } catch (const std::exception& error) {
        LogError(error);
    }
    return made;
}

QStringList GetDBConnTableNames(TDBConnection& connection)
{
    return connection.Connection->tableNames();
}

}  // namespace zentra
