#pragma once
// The statements of a request that came through the network are bounded in time, rows and
// bytes (db::StatementBounds from the registry, appl_remote_settings.h), and stopped when
// the request's sender hangs up: no request holds its session's connection, a core, or a
// lock another request waits for, beyond its deadline.

#include "platform/db/statement_bounds.h"

#include <memory>

namespace zentra {

class TCallWatch;
class TZThread;
namespace db {
class Connection;
}

// While it lives, every statement on the session's connection runs under `bounds`, and the
// watch, when there is one, stops the running one once the call is abandoned. The
// connection's own bounds, and its readiness to run, come back at the end.
class RequestStatementBounds {
public:
    RequestStatementBounds(TZThread& session, const db::StatementBounds& bounds, std::shared_ptr<TCallWatch> watch);
    ~RequestStatementBounds();
    RequestStatementBounds(const RequestStatementBounds&) = delete;
    RequestStatementBounds& operator=(const RequestStatementBounds&) = delete;

private:
    db::Connection* m_connection = nullptr;
    db::StatementBounds m_previous;
    std::shared_ptr<TCallWatch> m_watch;
};

}  // namespace zentra
