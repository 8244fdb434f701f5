/*
 * Hands a polling client the next command waiting for its user, and queues such commands as
 * messages to that user's terminal agent. Registration connects the poll's action name with the
 * handler; a null reply means there is nothing to deliver.
 */
#include "messaging/client_messages.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "remote/appl_remote.h"

#include <memory>

namespace zentra {

CommandReply ServerGetClientMessages(TActionCall& call)
{
    TApplRemote* remote = TApplRemote::Current();
    if (!remote || !call.session || !call.session->Application)
        return nullptr;
    const QString user = call.identity ? call.identity->loginName : call.parameters.value(0);
    if (user.isEmpty())
        return nullptr;
    std::optional<TCommand> waiting = remote->OutgoingQueue(*call.session->Application).Collect(user);
    if (!waiting)
        return nullptr;
    // The command was already taken by Collect, so this reply carries it onward by move.
    return std::make_shared<TCommand>(std::move(*waiting));
}

void QueueForUser(TZThread& session, const QString& loginName, const QString& action, const QStringList& parameters,
                  const QString& caller)
{
    // For the login name ANNA the message goes to TERMINAL_AG.ANNA.
    SendAgentMessage(QStringLiteral("TERMINAL_AG.") + loginName, action, parameters, QString(), caller, false, true,
                     session);
}

void RegisterClientMessages()
{
    RegisterServerAgentHandler(QStringLiteral("get_client_messages"), ServerGetClientMessages);
}

void UnregisterClientMessages()
{
    // An empty handler under the same name takes the place of the registered one.
    RegisterServerAgentHandler(QStringLiteral("get_client_messages"), {});
}

}  // namespace zentra
