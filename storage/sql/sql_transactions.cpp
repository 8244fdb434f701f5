#include "storage/sql/sql_transactions.h"

#include <mutex>

namespace zentra {

namespace {

std::mutex s_beginLock;
std::mutex s_commitLock;
std::mutex s_rollbackLock;

QString traceLine(const char* keyword, quint64 id, qint32 level)
{
    return QLatin1String(keyword) + QStringLiteral("thr=") + QString::number(id) + QStringLiteral(" lev=")
           + QString::number(level);
}

void traceIf(const TTransSession& session, const TransTrace& trace, const char* keyword, qint32 level)
{
    if (session.traced && trace)
        trace(traceLine(keyword, session.id, level));
}

void noSession(const TransTrace& trace, const char* operation)
{
    if (trace)
        trace(QStringLiteral("ERROR : THREAD NOT FOUND IN NESTED ") + QLatin1String(operation)
              + QStringLiteral(" thr=0 lev="));
}

// Commit and rollback: lower the level; only the outermost reaches the connection, under
// the operation's lock.
void endTrans(TTransSession* session, const TransTrace& trace, const char* operation, const char* done,
              const char* skipped, void (TTransactionConnection::*end)(), std::mutex& lock)
{
    if (!session) {
        std::lock_guard guard(lock);
        noSession(trace, operation);
        return;
    }
    const qint32 before = session->level;
    session->level = before - 1;
    if (before == 1) {
        std::lock_guard guard(lock);
        (session->connection.*end)();
        traceIf(*session, trace, done, session->level);
    } else {
        traceIf(*session, trace, skipped, session->level);
    }
}

}  // namespace

void SessionBeginTrans(TTransSession* session, const TransTrace& trace)
{
    if (!session) {
        std::lock_guard guard(s_beginLock);
        noSession(trace, "BEGINTRANS");
        return;
    }
    // An inner begin only counts on its own session. It must not wait for the lock: the
    // outer begin of another session may hold it while the database makes that begin
    // wait for this session's open transaction.
    if (session->connection.InTransaction()) {
        traceIf(*session, trace, "SKIPPED : NESTED BEGINTRANS ", session->level);
    } else {
        std::lock_guard guard(s_beginLock);
        session->connection.BeginTrans();
        traceIf(*session, trace, "BEGINTRANS ", session->level);
    }
    ++session->level;
}

void SessionCommitTrans(TTransSession* session, const TransTrace& trace)
{
    endTrans(session, trace, "COMMITTRANS", "COMMITTRANS ", "SKIPPED : NESTED COMMITTRANS ",
             &TTransactionConnection::CommitTrans, s_commitLock);
}

void SessionRollbackTrans(TTransSession* session, const TransTrace& trace)
{
    endTrans(session, trace, "ROLLBACKTRANS", "ROLLBACKTRANS ", "SKIPPED : NESTED ROLLBACKTRANS ",
             &TTransactionConnection::RollbackTrans, s_rollbackLock);
}

}  // namespace zentra
