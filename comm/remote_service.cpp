#include "comm/remote_service.h"

#include "comm/command_codec.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"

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

TZentraService::TZentraService(TCommLog log) : m_log(std::move(log)) {}

void TZentraService::SetHandler(TServerCommandHandler handler)
{
    auto shared = handler ? std::make_shared<const TServerCommandHandler>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_handler = std::move(shared);
}

void TZentraService::SetMainApplicationName(const QString& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mainApplication = name;
}

TZentraService::Answer TZentraService::Send(const QByteArray& comm, TRemoteCall call) const
{
    Answer answer;
    if (IsClosing())
        return answer;

    TCommand request;
    int replyFlag = 0;
    int queueFlag = 0;
    try {
        DecodeCommand(comm, request, replyFlag, queueFlag);
    } catch (const std::exception& e) {
        m_log.exception(e, kWhere);
        answer.refusal = ExceptionMessage(e);
        return answer;
    }

    std::shared_ptr<const TServerCommandHandler> handler;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        handler = m_handler;
        call.applicationName = request.applicationName.isEmpty() ? m_mainApplication : request.applicationName;
    }
    call.encodingType = request.encodingType;
    call.replyFlag = replyFlag;

    // A failed execution must never look like success to a sender that waits: its reply
    // says "error" and why, where a missing reply would leave the sender guessing.
    std::optional<TCommand> reply;
    try {
        if (!handler)
            throw Exception(QStringLiteral("No executor serves remote commands"));
        reply = (*handler)(request, call);
    } catch (const std::exception& e) {
        m_log.exception(e, kWhere);
        if (replyFlag == 1)
            reply = NewErrorReply(ExceptionMessage(e));
    } catch (...) {
        const Exception unknown(QStringLiteral("Unknown failure while executing a remote command"));
        m_log.exception(unknown, kWhere);
        if (replyFlag == 1)
            reply = NewErrorReply(unknown.message());
    }
    if (replyFlag != 1 || !reply)
        return answer;

    try {
        answer.reply = EncodeCommand(call.encodingType, call.applicationName, *reply, 0, 0);
    } catch (const std::exception& e) {
        // A reply the encoder refuses (an empty payload sent "untyped", a main application
        // name too long for the header) still owes the sender an answer.
        m_log.exception(e, kWhere);
        try {
            TCommand error = NewErrorReply(ExceptionMessage(e));
            answer.reply = EncodeCommand(call.encodingType, request.applicationName, error, 0, 0);
        } catch (const std::exception& again) {
            m_log.exception(again, kWhere);
            answer.reply.clear();
        }
    }
    return answer;
}

}  // namespace zentra
