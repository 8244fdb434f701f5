#pragma once
// Nested transactions of a session context: only the outermost begin and the matching
// commit or rollback reach the database; inner ones are counted. The begin decides by
// the connection's own transaction state, the commit and rollback by the level. Each
// of the three operations holds its own process-wide lock while it reaches the database;
// an inner one only counts on its session and takes no lock.

#include <QString>

#include <functional>

namespace zentra {

// The transaction control of a session's database connection.
class TTransactionConnection {
public:
    virtual ~TTransactionConnection() = default;
    virtual bool InTransaction() const = 0;
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
};

// What the operations need of a session context.
struct TTransSession {
    TTransactionConnection& connection;
    qint32& level;        // 0 while no transaction of the session is open
    quint64 id = 0;       // identifies the session context in the trace
    bool traced = false;  // the application parameter "OV_DEBUGTRACETRANS" is "TRUE"
};

using TransTrace = std::function<void(const QString& line)>;

// A null session changes nothing and always traces an error line. A begin the
// connection refuses raises and leaves the level; a commit or rollback it refuses raises
// with the level already lowered.
void SessionBeginTrans(TTransSession* session, const TransTrace& trace);
void SessionCommitTrans(TTransSession* session, const TransTrace& trace);
void SessionRollbackTrans(TTransSession* session, const TransTrace& trace);

}  // namespace zentra
