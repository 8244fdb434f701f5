#pragma once
// TZentraService: the receiving end of the one remote method, Send. It takes the encoded
// bytes of a command, decodes them, hands the command to the executor the application
// object registers, and encodes the executor's reply in the encoding of the request.
// It knows no transport: the HTTP server (remote_server.h) feeds it what arrives at
// "/BIN", and an in-process caller may feed it directly.

#include "comm/comm_log.h"
#include "comm/command.h"
#include "comm/command_codec.h"
#include "comm/compression_scope.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

// A call whose sender may go away before the answer: the transport then abandons it, and
// the stop its executor set (an interrupted statement) ends work nobody waits for.
class TCallWatch {
public:
    // `stop` runs, once, when the call is abandoned while it is set: at once when it
    // already is.
    void SetStop(std::function<void()> stop);
    // Once it returns, the stop set before never runs.
    void ClearStop();
    // From any thread.
    void Abandon();
    bool Abandoned() const;

private:
    mutable std::mutex m_lock;
    std::function<void()> m_stop;
    bool m_abandoned = false;
};

// What the receiver knows about one call besides the command itself.
struct TRemoteCall {
    // Given by the transport: the session token the sender attached (empty when none;
    // issuing and checking tokens is the login service's job) and the sender's address.
    QString sessionToken;
    QString peerAddress;
    int peerPort = 0;
    // Abandoned when the sender hangs up before its answer; none for a caller in process.
    std::shared_ptr<TCallWatch> watch;

    // Filled from the decoded request before the executor runs: its encoding, the
    // application it is for (the request's own, or the main application when the request
    // names none) and the sender's reply flag (1: a reply is wanted).
    QString encodingType;
    QString applicationName;
    int replyFlag = 0;
};

// Executes one received command. Returns the reply, or nothing when there is none. May
// raise: the service turns the failure into an "error" reply. Runs on the transport's
// request threads, several at once.
using TServerCommandHandler = std::function<std::optional<TCommand>(TCommand& request, const TRemoteCall& call)>;

// What the receiver decodes at most: the text of a message after decompression, for
// senders with a valid session token and for the others (whose only business is the
// login). Far below what the codec itself allows.
struct TMessageLimits {
    qsizetype maxMessageBytes = 32 * 1024 * 1024;
    qsizetype maxLoginMessageBytes = 256 * 1024;
};

// The reply a failed execution gets, read like every server reply: parameter 1 the message
// number, 2 "error", 3 the reason.
TCommand NewErrorReply(const QString& reason);

class TZentraService {
public:
    explicit TZentraService(TCommLog log = {});

    // The executor; set before the first request arrives (TApplRemote::Receive runs the
    // command on a session context of the request's application). Without one every
    // request that wants a reply is answered "error".
    void SetHandler(TServerCommandHandler handler);
    // Whether a session token is current. Checked before anything is decoded: a request
    // without a current token can only be a login and is decoded under the login's limit.
    // Without a check (a bare service that knows no tokens) every request is decoded
    // under the larger limit.
    void SetTokenCheck(std::function<bool(const QString& token)> check);
    void SetLimits(const TMessageLimits& limits);
    // Whether the token passes the check (every token does without one).
    bool KnowsToken(const QString& token) const;
    // The application a request without an application name is for.
    void SetMainApplicationName(const QString& name);
    // Which peers an application's replies are compressed for (BeyondMachine until set).
    void SetReplyCompression(const QString& application, TCompressScope compression);
    // While set (the application object is closing), every request is answered with
    // nothing and nothing is executed.
    void SetClosing(bool closing) { m_closing.store(closing); }
    bool IsClosing() const { return m_closing.load(); }

    struct Answer {
        // The encoded reply; empty when no reply was wanted or none was produced.
        TCommandMessage reply;
        // Not empty when the request itself was refused (it could not be decoded): the
        // reason, for the transport to answer as a protocol error.
        QString refusal;
    };

    // The remote method. Never raises: failures are logged and answered as above.
    Answer Send(const QByteArray& comm, TRemoteCall call) const;

private:
    // A request refused for its form costs one short trace line, and a flood of them at
    // most a few lines a minute: stack traces are for faults of our own code.
    void traceRefusal(const TRemoteCall& call, const QString& reason) const;

    TCommLog m_log;
    mutable std::mutex m_lock;
    std::shared_ptr<const TServerCommandHandler> m_handler;
    std::shared_ptr<const std::function<bool(const QString&)>> m_tokenCheck;
    TMessageLimits m_limits;
    mutable TLogLineLimit m_refusalLines;
    QString m_mainApplication;
    QHash<QString, TCompressScope> m_replyCompression;  // by upper-case application name
    std::atomic<bool> m_closing{false};
};

}  // namespace zentra
