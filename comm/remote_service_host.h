#pragma once
// The remote service of one process: the receiver, its HTTP server and the pool of clients
// every direct send takes one from. The application object's StartRemoteService starts it
// at the first session start; it lives until the process ends.

#include "comm/comm_log.h"
#include "comm/remote_client.h"
#include "comm/remote_server.h"
#include "comm/remote_service.h"

#include <mutex>

namespace zentra {

class TRemoteServiceHost {
public:
    // Clients made when the server has started.
    static constexpr int kInitialClients = 50;

    explicit TRemoteServiceHost(TCommLog log = {});

    // Only the first call acts, whatever its outcome: it sets up the server on the main
    // application's port and then makes the pool's 50 clients. A server that cannot start
    // raises (the caller shows it to the user); the process then runs without a receiver,
    // and its pool, left empty, grows by one client per send that finds none free.
    void Start(const TROServerOptions& options);
    bool Started() const;

    TZentraService& Service() { return m_service; }
    TROServer& Server() { return m_server; }
    TROClientPool& Pool() { return m_pool; }

private:
    mutable std::mutex m_lock;
    bool m_started = false;
    TZentraService m_service;
    TROClientPool m_pool;
    TROServer m_server;  // last: stopped first, while the service it feeds still exists
};

}  // namespace zentra
