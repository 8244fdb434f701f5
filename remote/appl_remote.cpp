/*
 * Carries commands between applications in both directions. Receive takes a request from the
 * network through the token check, the byte budget, the hosting and start-up checks and a session
 * context to the executor. Send queues a command, runs it in this process when the application is
 * hosted here, or sends it to the host, with one more attempt after a renewed login. Install hooks
 * the object into the service and the ports; Start applies the settings and starts the server.
 * Queues and client tokens share one lock.
 */
#include "remote/appl_remote.h"

#include "comm/command.h"
#include "comm/command_codec.h"
#include "comm/request_refusal_log.h"
#include "comm/send_command.h"
#include "core/config/application_start_up.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "remote/appl_remote_settings.h"
#include "remote/request_identity.h"
#include "remote/request_statement_bounds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zentra {

namespace {

// Set by Install() and cleared by the destructor of the object it points to.
std::atomic<TApplRemote*> g_current{nullptr};

// How long a request waits for its application's start-up: well within a client's own
// time-out, and long enough for a start beside a busy disk.
constexpr auto kStartUpWait = std::chrono::seconds(15);

// Whether `application` is up, waiting for its start-up to end first (a request cut
// meanwhile by its sender stops waiting).
bool awaitStartUp(const TZServer& application, const std::shared_ptr<TCallWatch>& watch)
{
    // The steady clock keeps the wait at its length when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + kStartUpWait;
    while (application.State<ApplicationStartUp>().running.load()) {
        if (std::chrono::steady_clock::now() >= until || (watch && watch->Abandoned()))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// Receive lets a request without a session token pass only when this holds, so the match is exact:
// the action itself is the login, or it is a ServerAction whose first parameter names it.
bool IsLoginRequest(const TCommand& command)
{
    if (GetCommandString(command, 2) != u"agent_execute" || GetCommandString(command, 3) != u"SERVER_AG")
        return false;
    const QString action = GetCommandString(command, 6);
    // Parameter 1 of the action stands at 8.
    return action == u"UserLoggedIn" || (action == u"ServerAction" && GetCommandString(command, 8) == u"UserLoggedIn");
}

// An empty result stands for no reply wanted, no reply given and any failure, a decoding error
// included; errors are logged and do not reach the caller.
QByteArray TApplRemote::ExecuteEncodedCommand(const QByteArray& encoded, TZThread& context)
{
    try {
        TCommand command;
        int replyFlag = 0;
        int queueFlag = 0;
        DecodeCommand(encoded, command, replyFlag, queueFlag);
        const CommandReply reply = execute(command, replyFlag == 1, context);
        // The command has run by now in either case; the flag decides only whether its reply is
        // encoded.
        if (replyFlag != 1 || !reply)
            return {};
        const QString application = context.Application ? context.Application->Name : QString();
        // The reply stays in this process: compressing it would only cost time.
        return EncodeCommand(kEncodingStandard1, application, *reply, 0, 0, kCompressNoFrame);
    } catch (...) {
        LogCurrentError();
    }
    return {};
}

TApplRemote::TApplRemote(ProcessContext& process, ReceivedCommandExecutor executor, RemotePorts ports, TCommLog log)
    : m_process(process), m_executor(std::move(executor)), m_ports(std::move(ports)), m_log(log), m_host(log)
{}

// The common way to the executor for network requests, local ones and the ports. Null covers
// maintenance, a missing executor and an executor that raised, so callers cannot tell these apart.
CommandReply TApplRemote::execute(TCommand& command, bool replyWanted, TZThread& context)
{
    if (m_process.Maintenance.load())
        return nullptr;
    if (!m_executor) {
        m_log.trace(QStringLiteral("ExecuteServerCommand: the agents are not available"));
        return nullptr;
    }
    try {
        return m_executor(command, replyWanted, context);
    } catch (...) {
        LogCurrentError();
    }
    return nullptr;
}

// The server is stopped first, because its handlers and the ports' callbacks hold this object's
// address.
TApplRemote::~TApplRemote()
{
    m_host.Server().Stop();
    if (m_installed) {
        if (m_ports.Forget)
            m_ports.Forget();
        // The exchange clears the pointer only while it still names this object, so one installed
        // later stays current. It needs a variable of its own because a failed exchange overwrites
        // it.
        TApplRemote* self = this;
        g_current.compare_exchange_strong(self, nullptr);
    }
}

// The callbacks capture this object's address, so it must stay alive while they can be called. It
// becomes current after they are set.
void TApplRemote::Install()
{
    if (m_ports.Install)
        m_ports.Install([this](TCommand& command, bool replyWanted,
                               TZThread& context) { return execute(command, replyWanted, context); },
                        [this](TZThread& context) { Start(context); });
    m_host.Service().SetHandler([this](TCommand& request, const TRemoteCall& call) { return Receive(request, call); });
    m_host.Service().SetTokenCheck([this](const QString& token) { return m_tokens.Holds(token); });
    g_current = this;
    m_installed = true;
}

TApplRemote* TApplRemote::Current()
{
    return g_current.load();
}

// May run more than once: limits, statement bounds and login throttling are applied anew, while
// the listening options count only until the server has started.
void TApplRemote::Start(TZThread& context)
{
    TRemoteServiceSettings settings;
    if (context.Application) {
        settings = ReadRemoteServiceSettings(m_process, *context.Application);
        m_host.Service().SetMainApplicationName(context.Application->Name);
        m_host.Service().SetReplyCompression(context.Application->Name, settings.replyCompression);
    }
    // What the owner set here (tests, benchmarks) stands over the registry.
    TROServerOptions& options = settings.server;
    if (!ListenAddress.isEmpty())
        options.listenAddress = ListenAddress;
    // Either file set here replaces both, so a certificate is never paired with a key from the
    // other source.
    if (!CertificateFile.isEmpty() || !PrivateKeyFile.isEmpty()) {
        options.certificateFile = CertificateFile;
        options.privateKeyFile = PrivateKeyFile;
    }
    // The setting can switch TLS on but never off, so a value set by the owner stands.
    if (settings.clientTls)
        ClientTls = true;
    // Once filled, the path is kept: a later call does not replace it with a changed setting.
    if (CaCertificateFile.isEmpty())
        CaCertificateFile = settings.caCertificateFile;
    m_host.Service().SetLimits(settings.messages);
    RequestStatements = settings.statements;
    m_tokens.Throttle().SetOptions(settings.logins);
    if (m_host.Started())
        return;
    if (const QString warning = ClearTextWarning(options); !warning.isEmpty())
        m_log.trace(warning);
    m_host.Start(options);
}

TROClientPool::Lease TApplRemote::GetROClient(const TRemoteEndpoint& endpoint)
{
    return m_host.Pool().Acquire(endpoint);
}

// One queue per application, made on first use, its name compared without regard to case. The
// reference stays usable after the lock is released because the map goes on holding the shared
// pointer.
TOutgoingCommandQueue& TApplRemote::OutgoingQueue(const TZServer& application)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::shared_ptr<TOutgoingCommandQueue>& queue = m_queues[application.Name.toUpper()];
    if (!queue)
        queue = std::make_shared<TOutgoingCommandQueue>(m_log);
    return *queue;
}

void TApplRemote::SetClientToken(const QString& application, const QString& token)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clientTokens.insert(application.toUpper(), token);
}

// Empty when no token was set for the application, which Send reads as no session to renew.
QString TApplRemote::ClientToken(const QString& application) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_clientTokens.value(application.toUpper());
}

// The reply replaces the request in `command`, so the caller's command is changed by the call.
// Null is returned for a queued command, a session without an application and a failed sending.
CommandReply TApplRemote::Send(const QString& host, const QString& userName, TCommand& command, TZThread& session,
                               bool queued, bool replyWanted)
{
    TZServer* application = session.Application;
    if (!application) {
        m_log.trace(QStringLiteral("SendCommand: the session has no application"));
        return nullptr;
    }
    if (queued) {
        OutgoingQueue(*application).Push(userName, command);
        return nullptr;
    }
    TSendTarget target;
    // A port text that is not a number becomes 0.
    target.endpoint = TRemoteEndpoint(host, application->ServerPort.trimmed().toInt(), ClientTls, CaCertificateFile);
    target.applicationName = application->Name;
    target.sessionToken = ClientToken(application->Name);
    target.timeoutSeconds = CallTimeoutScope::Current(FetchTimeoutSeconds);
    if (application->HostedHere) {
        // The session is captured by reference, so the function may be used only while this call
        // runs.
        target.executeLocally = [this, &session](const QByteArray& encoded, bool) {
            return ExecuteEncodedCommand(encoded, session);
        };
    }
    // A session the host no longer knows is renewed by a new login, and the request sent
    // once more, so what the user was doing is not lost.
    std::optional<TCommand> again;
    // The request is copied only where a second attempt is possible: a remote application, a way
    // to renew the session, and a token that could have expired. Other sendings avoid the cost of
    // the copy.
    if (!application->HostedHere && m_ports.RenewSession && !target.sessionToken.isEmpty())
        again = command;
    if (!SendCommand(m_host.Pool(), target, command, replyWanted, m_log))
        return nullptr;
    if (again && IsNotLoggedInReply(command) && m_ports.RenewSession(session)) {
        // The target still holds the old token, so the current one is read again. If the second
        // attempt is answered with "not logged in" too, that reply goes to the caller and no third
        // attempt follows.
        target.sessionToken = ClientToken(application->Name);
        command = std::move(*again);
        if (!SendCommand(m_host.Pool(), target, command, replyWanted, m_log))
            return nullptr;
    }
    // The reply's tables hold two numbers per value of a page of rows: moved, not copied.
    return std::make_shared<TCommand>(std::move(command));
}

std::optional<TCommand> TApplRemote::Receive(TCommand& request, const TRemoteCall& call)
{
    // The token comes first: a caller without one learns nothing, not even which
    // applications are hosted here. A token is good only for the application it was
    // issued for.
    TZServer* application = m_process.FindServer(call.applicationName);
    // Past the token check this is empty for login requests only, and the code below relies on
    // that.
    std::optional<TSessionIdentity> identity;
    if (!IsLoginRequest(request)) {
        // An unknown application is checked under the name the caller gave, so without a valid
        // token the answer is the same as for a known one.
        identity = m_tokens.Check(call.sessionToken, application ? application->Name : call.applicationName);
        if (!identity) {
            LimitedRequestTrace(
                QStringLiteral("ERROR : request without a valid session token from ") + call.peerAddress, m_log);
            return NewNotLoggedInReply();
        }
    }
    // The charge lasts until this function returns, so it also covers the wait for the start-up.
    // Requests of one user in one application share a budget; logins count by peer address. The
    // line break keeps names apart: "ab" with "c" and "a" with "bc" would otherwise give the same
    // key.
    const TRequestByteBudget::Charge held(
        m_requestBytes, identity ? identity->application + u'\n' + identity->userName : call.peerAddress,
        request.payload.size());
    if (!held.Admitted()) {
        LimitedRequestTrace(QStringLiteral("ERROR : a request of %1 bytes refused to %2: the requests in service hold "
                                           "the user's budget")
                                .arg(request.payload.size())
                                .arg(identity ? identity->userName : call.peerAddress),
                            m_log);
        return NewErrorReply(
            QStringLiteral("Your requests in service hold as many bytes as a user may; try again when they end"));
    }
    if (!application || !application->HostedHere)
        return NewErrorReply(QStringLiteral("The application \"%1\" is not served here").arg(call.applicationName));
    if (!awaitStartUp(*application, call.watch))
        return NewErrorReply(
            QStringLiteral("The application \"%1\" is starting; try again shortly").arg(application->Name));

    // Without a pool the application's own server context is used, and its user fields are left as
    // they are.
    TZThread* context = AcquireContext ? AcquireContext(*application) : application->ServerContext.get();
    if (!context)
        return NewErrorReply(QStringLiteral("No session context is free for \"%1\"").arg(application->Name));
    if (AcquireContext) {  // a pooled context serves this request alone, for the token's user only
        // Every field is written, for a login with empty values and no rights, so nothing of the
        // context's previous user remains.
        context->UserName = identity ? identity->userName : QString();
        context->LoginName = identity ? identity->loginName : QString();
        context->UserKey = identity ? identity->userKey : QString();
        context->State<UserRights>().Administrator = identity && identity->isAdmin;
        context->State<UserRights>().Developer = identity && identity->isDeveloper;
    }
    CommandReply reply;
    try {
        // Every request here came through the network, a login included.
        const QString peer = call.peerAddress.isEmpty() ? QStringLiteral("unknown address") : call.peerAddress;
        // Both scope objects live inside the try block, so they end before the context is
        // released, on success and on failure alike.
        RequestIdentityScope scope(identity ? &*identity : nullptr, peer);
        const RequestStatementBounds bounded(*context, RequestStatements, call.watch);
        reply = execute(request, call.replyFlag == 1, *context);
    } catch (...) {
        // execute() logs the executor's errors itself; this path gives the context back when, for
        // example, setting up the scopes raises.
        if (AcquireContext && ReleaseContext)
            ReleaseContext(context);
        throw;
    }
    if (AcquireContext && ReleaseContext)
        ReleaseContext(context);
    // A failed execution also ends here, since execute() reports it as a null reply.
    if (!reply)
        return std::nullopt;
    // A page of rows holds two table entries per value: the reply nobody else holds is
    // moved on, not copied.
    if (reply.use_count() == 1)
        return std::move(*reply);
    // Someone else still shares this reply, so moving it would empty theirs.
    return *reply;
}

namespace {

// The text is also the mark by which the sending side recognizes the case: IsNotLoggedInReply
// compares it whole, so two ends with different wordings would no longer renew a session.
const QString kNotLoggedIn = QStringLiteral("Not logged in: the request carries no valid session token");

}  // namespace

TCommand NewNotLoggedInReply()
{
    return NewErrorReply(kNotLoggedIn);
}

// An error reply with any other text gives false, so Send does not log in again for ordinary
// failures.
bool IsNotLoggedInReply(const TCommand& reply)
{
    return reply.count >= 3 && GetCommandString(reply, 2) == u"error" && GetCommandString(reply, 3) == kNotLoggedIn;
}

}  // namespace zentra
