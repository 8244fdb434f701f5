#include "core/context/session_pool.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "platform/db/driver.h"
#include "platform/db/row_store.h"

#include <algorithm>
#include <mutex>

namespace zentra {

namespace {

// Whether a released connection may serve the context's next request, which may be
// another user's: connected, no transaction open, and nothing of the last request left in
// its session. On SQLite (the Access flavour) that is the temp schema, whose tables and
// views would shadow the tables of the same names; other providers keep session settings
// a statement may change (SET options), so their connections are not kept.
bool reusable(db::Connection& connection, const TZThread& context)
{
    if (!connection.isConnected() || connection.inTransaction() || context.TransLevel != 0)
        return false;
    if (db::sqlFlavourOf(connection.provider()) != u"MSACCESS")
        return false;
    try {
        const auto statement = connection.driver().prepare(QStringLiteral("SELECT 1 FROM sqlite_temp_master LIMIT 1"));
        statement->execute();
        db::RowStore rows;
        rows.reset(statement->columnCount());
        return !statement->fetch(rows);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TSessionPool::TSessionPool(ProcessContext& process) : m_process(process) {}

TSessionPool::~TSessionPool()
{
    std::lock_guard guard(m_process.PoolLock);
    m_process.PoolCount -= int(m_pool.size());
    m_kept.clear();
}

bool TSessionPool::KeepsConnectionOf(TZThread* context) const
{
    std::lock_guard guard(m_process.PoolLock);
    return m_kept.count(context) != 0;
}

void TSessionPool::SetEntryFailureHandler(EntryFailureHandler handler)
{
    std::lock_guard guard(m_process.PoolLock);
    m_entryFailure = std::move(handler);
}

TZThread* TSessionPool::AcquireSessionContext(const QString& applicationName, const QString& callerType,
                                              TZThread* given)
{
    std::lock_guard guard(m_process.PoolLock);
    TZServer* application = m_process.FindServer(applicationName);
    if (!application)
        return nullptr;

    TZThread* context = nullptr;
    // Reuse starts only once the pool holds two contexts: the first one is the main
    // context of a client start, which stays taken.
    if (!given && m_pool.size() >= 2) {
        auto found = std::find_if(m_pool.begin(), m_pool.end(), [](TZThread* c) { return c->Free; });
        if (found != m_pool.end())
            context = *found;
    }
    if (!context && given && std::find(m_pool.begin(), m_pool.end(), given) != m_pool.end())
        context = given;  // already pooled: set up again, not added twice
    if (!context) {
        if (given) {
            context = given;
        } else {
            m_owned.push_back(std::make_unique<TZThread>(callerType));
            context = m_owned.back().get();
        }
        m_pool.push_back(context);
        ++m_process.PoolCount;
    }
    setUp(*context, callerType, *application);
    if (application->Local)
        connect(*context, *application);
    return context;
}

void TSessionPool::setUp(TZThread& context, const QString& callerType, TZServer& application)
{
    context.CallerType = callerType;
    context.Free = false;
    context.Application = &application;
    if (application.ServerContext && application.ServerContext.get() != &context)
        context.Translations = application.ServerContext->Translations;
    context.ClearNamedValues();
    // A pooled context serves one user after another: the last request's error is not
    // the next one's to see.
    context.LastError.clear();
    context.TransLevel = 0;
    context.StartTime = QDateTime::currentDateTime();
    RunSessionEvent(context, SessionEvent::Start);
}

void TSessionPool::connect(TZThread& context, TZServer& application)
{
    std::unique_ptr<db::Connection> kept;
    if (const auto found = m_kept.find(&context); found != m_kept.end()) {
        kept = std::move(found->second);
        m_kept.erase(found);
    }
    if (kept && kept->isConnected() && kept->connectionString() == application.DbConnection) {
        context.Connection = std::move(kept);
        context.SqlFlavour = db::sqlFlavourOf(context.Connection->provider());
        return;
    }
    kept.reset();
    context.Connection = std::make_unique<db::Connection>();
    context.Connection->setConnectionString(application.DbConnection);
    try {
        context.Connection->open();
        context.SqlFlavour = db::sqlFlavourOf(context.Connection->provider());
    } catch (const std::exception& error) {
        LogError(error);
        const QString key = QStringLiteral("ERROR_IN_ENTERING_APPLICATION");
        const QString text = ExceptionMessage(error);
        if (m_entryFailure) {
            m_entryFailure(key, text);
        } else {
            m_process.SessionEntryFailed(key, text);
        }
    }
}

void TSessionPool::ReleaseSessionContext(TZThread* context)
{
    std::lock_guard guard(m_process.PoolLock);
    if (std::find(m_pool.begin(), m_pool.end(), context) == m_pool.end())
        return;
    // The session's hooks still see its connection.
    RunSessionEvent(*context, SessionEvent::End);
    // A connection that is clean is kept for the context's next request: opening one
    // costs a request more than the statements it runs. One left in a transaction (a
    // request that failed half-way) is closed, so its changes are rolled back.
    std::unique_ptr<db::Connection> connection = std::move(context->Connection);
    if (connection && reusable(*connection, *context))
        m_kept[context] = std::move(connection);
    else
        m_kept.erase(context);
    connection.reset();
    context->ClearNamedValues();
    context->Free = true;
}

void TSessionPool::KeepSessionContexts(const QList<TZThread*>& contexts)
{
    std::lock_guard guard(m_process.PoolLock);
    for (TZThread* pooled : m_pool)
        (void)contexts.contains(pooled);
}

int TSessionPool::Count() const
{
    std::lock_guard guard(m_process.PoolLock);
    return int(m_pool.size());
}

TZThread* TSessionPool::At(int index) const
{
    std::lock_guard guard(m_process.PoolLock);
    return m_pool.at(size_t(index));
}

}  // namespace zentra
