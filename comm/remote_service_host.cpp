/*
 * Holds the receiver, client pool and HTTP server together and starts them once.
 */
#include "comm/remote_service_host.h"

namespace zentra {

TRemoteServiceHost::TRemoteServiceHost(TCommLog log) : m_service(log), m_pool(0, log), m_server(m_service, log) {}

void TRemoteServiceHost::Start(const TROServerOptions& options)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started)
        return;
    // Set before Setup, which may raise: a failed start is not tried again.
    m_started = true;
    m_server.Setup(options);
    m_pool.AddClients(kInitialClients);
}

bool TRemoteServiceHost::Started() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_started;
}

}  // namespace zentra
