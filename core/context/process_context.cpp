/*
 * Registers the process's context on construction and looks up installed applications in it by
 * name.
 */
#include "core/context/process_context.h"

#include "core/context/zserver.h"
#include "core/context/zthread.h"

namespace zentra {

std::atomic<ProcessContext*> ProcessContext::s_instance{nullptr};

ProcessContext::ProcessContext()
{
    s_instance.store(this);
}

ProcessContext::~ProcessContext()
{
    ProcessContext* self = this;
    // Clears the pointer only if it still names this object, so a context constructed later stays
    // registered when an earlier one ends.
    s_instance.compare_exchange_strong(self, nullptr);
}

ProcessContext* ProcessContext::Instance()
{
    return s_instance.load();
}

void ProcessContext::SessionEntryFailed(const QString& /*key*/, const QString& /*text*/) {}

TZServer* ProcessContext::FindServer(const QString& name)
{
    const QString wanted = name.toUpper();
    // The mutex is recursive, so a thread already holding it, as the session pool's acquire does,
    // can search here without blocking itself.
    std::lock_guard lock(PoolLock);
    for (const auto& server : m_servers)
        if (server->Name.toUpper() == wanted)
            return server.get();
    return nullptr;
}

TZThread* ProcessContext::FindServerContext(const QString& name)
{
    TZServer* server = FindServer(name);
    return server ? server->ServerContext.get() : nullptr;
}

}  // namespace zentra
