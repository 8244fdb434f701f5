/*
 * Takes a command from its encoded bytes to an encoded reply. A request passes the closing check,
 * the token check, decoding, the handler and encoding in that order; a decoding failure ends in a
 * refusal, a later one in the log and, if a reply is wanted, an "error" reply. The settings share
 * one mutex, held just long enough to copy them, so a slow handler does not block the setters or
 * other requests. The call watch stands apart: it lets one thread stop work that another has under
 * way.
 */
#include "comm/remote_service.h"

#include "comm/command_codec.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"

#include <QDateTime>

namespace zentra {

namespace {

const QString kWhere = QStringLiteral("Remote service Send");

}  // namespace

TCommand NewErrorReply(const QString& reason)
{
    TCommand reply = NewCommand(0);
    AddCommandString(reply, QStringLiteral("error"));
    AddCommandString(reply, reason);
    return reply;
}

void TCallWatch::SetStop(std::function<void()> stop)
{
    // A unique_lock, because a late stop runs after the release, on the caller's own thread: it
    // may then use this watch without a deadlock.
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_abandoned) {
        guard.unlock();
        if (stop)
            stop();
        return;
    }
    m_stop = std::move(stop);
}

void TCallWatch::ClearStop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = nullptr;
}

void TCallWatch::Abandon()
{
    // The stop runs under the lock, so ClearStop waits for it: what it stops still exists.
    std::lock_guard<std::mutex> guard(m_lock);
    // A second call returns here, so the stop runs once.
    if (m_abandoned)
        return;
    m_abandoned = true;
    // The mutex is not recursive, so a stop must not call back into this watch.
    if (m_stop)
        m_stop();
    m_stop = nullptr;
}

bool TCallWatch::Abandoned() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_abandoned;
}

TZentraService::TZentraService(TCommLog log) : m_log(std::move(log)) {}

void TZentraService::SetHandler(TServerCommandHandler handler)
{
    // An empty function becomes a null pointer, so one null test covers "none set". Requests copy
    // the pointer, and one already running keeps its handler when another is set.
    auto shared = handler ? std::make_shared<const TServerCommandHandler>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_handler = std::move(shared);
}

void TZentraService::SetTokenCheck(std::function<bool(const QString&)> check)
{
    auto shared = check ? std::make_shared<const std::function<bool(const QString&)>>(std::move(check)) : nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_tokenCheck = std::move(shared);
}

void TZentraService::SetLimits(const TMessageLimits& limits)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_limits = limits;
}

bool TZentraService::KnowsToken(const QString& token) const
{
    std::shared_ptr<const std::function<bool(const QString&)>> check;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        check = m_tokenCheck;
    }
    // Without a check even an empty token passes; with one, an empty token fails without the check
    // being called.
    return !check || (!token.isEmpty() && (*check)(token));
}

void TZentraService::traceRefusal(const TRemoteCall& call, const QString& reason) const
{
    // Both texts go into one arg call, so a "%1" inside the reason is not taken for a placeholder.
    if (const std::optional<QString> line = m_refusalLines.Admit(
            QStringLiteral("Remote service: request from %1 refused: %2").arg(call.peerAddress, reason.left(200))))
        m_log.trace(*line);
}

void TZentraService::SetMainApplicationName(const QString& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mainApplication = name;
}

void TZentraService::SetReplyCompression(const QString& application, TCompressScope compression)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Send looks the name up in upper case too, so "Stock" and "STOCK" share one entry, and a
    // later call replaces it.
    m_replyCompression.insert(application.toUpper(), compression);
}

TZentraService::Answer TZentraService::Send(const QByteArray& comm, TRemoteCall call) const
{
    Answer answer;
    // Tested once: a request already past this point runs to its end even if closing is set
    // meanwhile.
    if (IsClosing())
        return answer;

    // The token travels beside the command: a sender without a current one is decoded
    // under the login's limit, before anything is expanded.
    TMessageLimits limits;
    {
        // The block must end before KnowsToken, which takes the same mutex.
        std::lock_guard<std::mutex> guard(m_lock);
        limits = m_limits;
    }
    const bool known = KnowsToken(call.sessionToken);
    TCommand request;
    int replyFlag = 0;
    int queueFlag = 0;
    try {
        // With the default limits a text of 1 MB is decoded for a known token but refused without
        // one, where 256 KB is the most.
        DecodeCommand(comm, request, replyFlag, queueFlag,
                      known ? limits.maxMessageBytes : limits.maxLoginMessageBytes);
    } catch (const std::exception& e) {
        answer.refusal = ExceptionMessage(e);
        traceRefusal(call, answer.refusal);
        return answer;
    }

    std::shared_ptr<const TServerCommandHandler> handler;
    TCompressScope compression = TCompressScope::BeyondMachine;
    {
        // The handler is copied here and called after the release. If the request names no
        // application and the main one is "Main", the scope is looked up under "MAIN" and stays
        // BeyondMachine when nothing is set for it.
        std::lock_guard<std::mutex> guard(m_lock);
        handler = m_handler;
        call.applicationName = request.applicationName.isEmpty() ? m_mainApplication : request.applicationName;
        compression = m_replyCompression.value(call.applicationName.toUpper(), compression);
    }
    call.encodingType = request.encodingType;
    call.replyFlag = replyFlag;

    // A failed execution must never look like success to a sender that waits: its reply
    // says "error" and why, where a missing reply would leave the sender guessing.
    std::optional<TCommand> reply;
    try {
        // Thrown inside the try, so a missing handler is logged and answered like a failed one.
        if (!handler)
            throw Exception(QStringLiteral("No executor serves remote commands"));
        reply = (*handler)(request, call);
    } catch (const std::exception& e) {
        m_log.exception(e, kWhere);
        if (replyFlag == 1)
            reply = NewErrorReply(ExceptionMessage(e));
    } catch (...) {
        // What is thrown here is no std::exception and carries no text to read, hence the fixed
        // message.
        const Exception unknown(QStringLiteral("Unknown failure while executing a remote command"));
        m_log.exception(unknown, kWhere);
        if (replyFlag == 1)
            reply = NewErrorReply(unknown.message());
    }
    // A reply the handler returned although none was wanted is dropped here.
    if (replyFlag != 1 || !reply)
        return answer;

    const qsizetype compressFrom = CompressedFromSize(compression, call.peerAddress);
    try {
        answer.reply =
            EncodeCommandMessage(call.encodingType, call.applicationName, std::move(*reply), 0, 0, compressFrom);
    } catch (const std::exception& e) {
        // A reply the encoder refuses (an empty payload sent "untyped", a main application
        // name too long for the header) still owes the sender an answer.
        m_log.exception(e, kWhere);
        try {
            TCommand error = NewErrorReply(ExceptionMessage(e));
            // Uses the request's own application name, even if empty: a main application name that
            // was too long would fail a second time.
            answer.reply =
                EncodeCommandMessage(call.encodingType, request.applicationName, std::move(error), 0, 0, compressFrom);
        } catch (const std::exception& again) {
            m_log.exception(again, kWhere);
            answer.reply = TCommandMessage();
        }
    }
    return answer;
}

}  // namespace zentra
