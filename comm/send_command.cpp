/*
 * Sends a command at once, in process or through a pooled client, and decodes the reply over the
 * command. The time-out scopes keep their state per thread: each saves the previous seconds and
 * factor and its destructor puts them back, so they must end in reverse order of creation, on the
 * thread that made them.
 */
#include "comm/send_command.h"

#include "comm/command_codec.h"
#include "comm/compression_scope.h"

#include <algorithm>

namespace zentra {

namespace {
// 0 means that no scope has set a number of seconds.
thread_local int t_callTimeout = 0;
thread_local int t_callTimeoutFactor = 1;
}  // namespace

CallTimeoutScope::CallTimeoutScope(int seconds) : m_previous(t_callTimeout), m_previousFactor(t_callTimeoutFactor)
{
    t_callTimeout = seconds;
    // Back to 1, so a factor from a surrounding scope does not stretch these seconds.
    t_callTimeoutFactor = 1;
}

CallTimeoutScope::CallTimeoutScope(TimeoutFactor factor)
    : m_previous(t_callTimeout), m_previousFactor(t_callTimeoutFactor)
{
    // Factors multiply, and one below 1 counts as 1. Inside a scope of 30 seconds a factor of 3
    // gives 90, and a factor of 2 within that gives 180.
    t_callTimeoutFactor = std::max(factor.times, 1) * m_previousFactor;
}

CallTimeoutScope::~CallTimeoutScope()
{
    t_callTimeout = m_previous;
    t_callTimeoutFactor = m_previousFactor;
}

int CallTimeoutScope::Current(int otherwise)
{
    return (t_callTimeout > 0 ? t_callTimeout : otherwise) * t_callTimeoutFactor;
}

bool SendCommand(TROClientPool& pool, const TSendTarget& target, TCommand& command, bool replyWanted,
                 const TCommLog& log)
{
    try {
        // The queue flag on the wire is always 0: queuing happens at the sender. A command
        // run in process or sent to this machine's own server is not compressed.
        const qsizetype compressFrom = target.executeLocally
                                           ? kCompressNoFrame
                                           : CompressedFromSize(TCompressScope::BeyondMachine, target.endpoint.host);
        const TCommunicationData request =
            EncodeCommand(kEncodingStandard1, target.applicationName, command, replyWanted ? 1 : 0, 0, compressFrom);
        QByteArray reply;
        if (target.executeLocally) {
            reply = target.executeLocally(request, replyWanted);
        } else {
            // The lease ends with this block, before the reply is decoded.
            TROClientPool::Lease client = pool.Acquire(target.endpoint);
            reply = client->Call(target.endpoint, request, replyWanted, target.timeoutSeconds, target.sessionToken);
        }
        // The command is not overwritten in this case, and nothing is logged.
        if (!replyWanted || reply.isEmpty())
            return false;
        // The reply's own flags mean nothing to the sender.
        int replyFlag = 0;
        int queueFlag = 0;
        DecodeCommand(std::move(reply), command, replyFlag, queueFlag);
        return true;
    } catch (const std::exception& e) {
        log.exception(e, QStringLiteral("SendCommand"));
        return false;
    }
}

}  // namespace zentra
