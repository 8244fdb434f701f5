#pragma once
// The remote-service wiring of the process: its server and client pool (the start of the
// remote service, GetROClient), the executor of received commands (from the network and
// sent in process), the session tokens every request but the login carries, the outgoing
// queues of the hosted applications and the sends of agent messages. One per process;
// Install hands its executor and its start to the application object (RemotePorts). What
// a received command does is not its business: it is given the executor (the agents'
// ExecuteReceivedCommand) when it is made.

#include "comm/command_reply.h"
#include "comm/outgoing_queue.h"
#include "comm/remote_service_host.h"
#include "remote/appl_remote_byte_budget.h"
#include "remote/appl_remote_settings.h"
#include "remote/remote_ports.h"
#include "remote/session_tokens.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ProcessContext;
class TCommand;
class TZServer;
class TZThread;

class TApplRemote {
public:
    // The process's installed applications serve the requests; `ports` lets the application
    // object run commands and start the service through this wiring (none: it does not).
    TApplRemote(ProcessContext& process, ReceivedCommandExecutor executor, RemotePorts ports = {}, TCommLog log = {});
    ~TApplRemote();
    TApplRemote(const TApplRemote&) = delete;
    TApplRemote& operator=(const TApplRemote&) = delete;

    // Hands the executor and the start of the service to the application object and makes
    // this the process's remote wiring; the destructor takes both back.
    void Install();
    static TApplRemote* Current();

    // Where the server listens and how calls are secured; left empty, the application's
    // registry settings decide (appl_remote_settings.h).
    QString ListenAddress;
    QString CertificateFile;
    QString PrivateKeyFile;
    bool ClientTls = false;
    QString CaCertificateFile;
    // FetchTimeout of remote calls, in seconds.
    int FetchTimeoutSeconds = kDefaultFetchTimeoutSeconds;
    // What each statement of a received request may cost; set by Start from the registry.
    db::StatementBounds RequestStatements = kDefaultRequestStatementBounds;

    // Session contexts for received requests (the session pool); without them a request
    // runs on its application's main session context.
    std::function<TZThread*(TZServer&)> AcquireContext;
    std::function<void(TZThread*)> ReleaseContext;

    // The server on the port of the context's application, and the pool's 50 clients.
    void Start(TZThread& context);
    TROClientPool::Lease GetROClient(const TRemoteEndpoint& endpoint = {});
    TRemoteServiceHost& Host() { return m_host; }
    TSessionTokens& Tokens() { return m_tokens; }
    // The bytes each user's requests hold in service at once.
    TRequestByteBudget& RequestBytes() { return m_requestBytes; }
    TOutgoingCommandQueue& OutgoingQueue(const TZServer& application);

    // The token this client got at login for an application; sent with every request.
    void SetClientToken(const QString& application, const QString& token);
    QString ClientToken(const QString& application) const;

    // SendCommand: queued for `userName`, or direct (in process when the session's
    // application is hosted here, else to `host` on the application's port). Returns
    // the reply, which `command` is moved into (it is left empty); none when none was
    // wanted, it was queued or the send failed.
    CommandReply Send(const QString& host, const QString& userName, TCommand& command, TZThread& session, bool queued,
                      bool replyWanted);

    // The executor of the remote service: the application by the request's name, the
    // session token checked (the login action needs none), the request's bytes counted
    // against its user's budget, then the executor on a session context of that application
    // with the token's user.
    std::optional<TCommand> Receive(TCommand& request, const TRemoteCall& call);

    // The in-process path of a send: decodes, executes and encodes the wanted reply in
    // "standard1" for the context's application. Empty for no reply; a command that cannot
    // be decoded is logged and gives none.
    QByteArray ExecuteEncodedCommand(const QByteArray& encoded, TZThread& context);

private:
    // Every path of a received command passes here once: nothing runs while the process is
    // in maintenance, and a failure is logged and gives no reply.
    CommandReply execute(TCommand& command, bool replyWanted, TZThread& context);

    ProcessContext& m_process;
    ReceivedCommandExecutor m_executor;
    RemotePorts m_ports;
    TCommLog m_log;
    TRemoteServiceHost m_host;
    TSessionTokens m_tokens;
    TRequestByteBudget m_requestBytes;
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<TOutgoingCommandQueue>> m_queues;
    QHash<QString, QString> m_clientTokens;
    bool m_installed = false;
};

// Whether a received command is the server agent's login action, the one request that
// needs no token.
bool IsLoginRequest(const TCommand& command);

// The host's answer to a request whose session token it does not hold (the session was
// logged out or lapsed): a client recognises it, tells its user and offers a new login.
TCommand NewNotLoggedInReply();
bool IsNotLoggedInReply(const TCommand& reply);

}  // namespace zentra
