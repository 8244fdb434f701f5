#pragma once
// The pool of session contexts that the remote-service server, the HTTP daemon, agents
// and server tools take contexts from and give back when a request is done. The pool
// never shrinks: a released context stays in the list, marked free, and is set up again
// from scratch by a later acquire. Every operation runs under the process context's
// pool lock, which is re-entrant (acquiring looks the application up while holding it).

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zentra {

class ProcessContext;
class TZThread;
namespace db {
class Connection;
}

class TSessionPool {
public:
    explicit TSessionPool(ProcessContext& process);
    ~TSessionPool();
    TSessionPool(const TSessionPool&) = delete;
    TSessionPool& operator=(const TSessionPool&) = delete;

    // A context for the installed application of that name (case ignored), or none when
    // there is no such application. `given` is a context to set up and add to the pool
    // (the main context of a client start); without it the first free pooled context is
    // reused once the pool holds at least two, else a new one is made. For an application
    // hosted here the context gets its own connection: the one it kept from its last
    // request to the same database, else a newly opened one; a failing connect
    // is reported through the entry-failure handler and the context is still returned,
    // its connection not connected.
    // Every acquire starts a session and every release ends one: the session hooks
    // (core/context/state_slots.h) run then, the end's while the connection is still there.
    TZThread* AcquireSessionContext(const QString& applicationName, const QString& callerType,
                                    TZThread* given = nullptr);
    // Takes the context's connection away (kept with the context for its next acquire of
    // the same database when it is connected and outside any transaction, else closed),
    // drops its named values and marks it free. A context that is not in the pool is left
    // alone.
    void ReleaseSessionContext(TZThread* context);
    // Takes the pool lock and compares every pooled context with the given list; changes
    // nothing (the database upgrade calls it before it upgrades).
    void KeepSessionContexts(const QList<TZThread*>& contexts);

    int Count() const;
    TZThread* At(int index) const;
    // Whether the pool keeps the connection of this free context for its next acquire.
    bool KeepsConnectionOf(TZThread* context) const;

    // Shows the user message "ERROR_IN_ENTERING_APPLICATION" with the error text and asks
    // the application to end; the form layer and the program body register it.
    using EntryFailureHandler = std::function<void(const QString& messageKey, const QString& errorText)>;
    void SetEntryFailureHandler(EntryFailureHandler handler);

private:
    void setUp(TZThread& context, const QString& callerType, class TZServer& application);
    void connect(TZThread& context, TZServer& application);

    ProcessContext& m_process;
    std::vector<TZThread*> m_pool;                   // in the order added
    std::vector<std::unique_ptr<TZThread>> m_owned;  // the contexts the pool made
    // The clean connections of free contexts, each taken back by the context's next
    // acquire of the same database. Never used while kept here.
    std::unordered_map<TZThread*, std::unique_ptr<db::Connection>> m_kept;
    EntryFailureHandler m_entryFailure;
};

// A pooled context for one request, given back to the pool on every path out.
class TSessionLease {
public:
    TSessionLease(TSessionPool& pool, const QString& applicationName, const QString& callerType)
        : m_pool(pool), m_context(pool.AcquireSessionContext(applicationName, callerType))
    {}
    ~TSessionLease()
    {
        if (m_context)
            m_pool.ReleaseSessionContext(m_context);
    }
    TSessionLease(const TSessionLease&) = delete;
    TSessionLease& operator=(const TSessionLease&) = delete;

    TZThread* get() const { return m_context; }
    TZThread* operator->() const { return m_context; }
    explicit operator bool() const { return m_context != nullptr; }

private:
    TSessionPool& m_pool;
    TZThread* m_context;
};

}  // namespace zentra
