/*
 * Ties a nested transaction to a guard's lifetime. m_session is emptied before the finishing call,
 * so commit and rollback together run at most once.
 */
#include "storage/sql/session_transaction.h"

#include "core/context/zthread.h"
#include "platform/base/log_sink.h"
#include "storage/sql/db_connection.h"

namespace zentra {

TSessionTransaction::TSessionTransaction(TZThread* session)
{
    if (!session || !session->Connection)
        return;
    SessionBeginTrans(session);
    m_session = session;
}

TSessionTransaction::~TSessionTransaction()
{
    Rollback();
}

void TSessionTransaction::Rollback()
{
    TZThread* session = m_session;
    m_session = nullptr;
    if (!session)
        return;
    // Runs from the destructor too, where an exception thrown during unwinding would end the
    // program.
    try {
        SessionRollbackTrans(session);
    } catch (const std::exception& error) {
        LogError(error);
    }
}

void TSessionTransaction::Commit()
{
    TZThread* session = m_session;
    m_session = nullptr;
    if (session)
        SessionCommitTrans(session);
}

}  // namespace zentra
