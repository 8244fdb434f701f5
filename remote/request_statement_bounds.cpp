#include "remote/request_statement_bounds.h"

#include "comm/remote_service.h"
#include "core/context/zthread.h"
#include "platform/db/connection.h"

namespace zentra {

RequestStatementBounds::RequestStatementBounds(TZThread& session, const db::StatementBounds& bounds,
                                               std::shared_ptr<TCallWatch> watch)
    : m_connection(session.Connection.get()), m_watch(std::move(watch))
{
    if (!m_connection)
        return;  // an application served elsewhere: its server bounds the statements
    m_previous = m_connection->statementBounds();
    m_connection->setStatementBounds(bounds);
    if (m_watch) {
        db::Connection* connection = m_connection;
        m_watch->SetStop([connection] { connection->interrupt(); });
    }
}

RequestStatementBounds::~RequestStatementBounds()
{
    if (!m_connection)
        return;
    // No stop may reach the connection once it serves somebody else.
    if (m_watch)
        m_watch->ClearStop();
    m_connection->resume();
    m_connection->setStatementBounds(m_previous);
}

}  // namespace zentra
