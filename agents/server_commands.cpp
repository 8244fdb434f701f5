#include "agents/server_commands.h"

#include "agents/acting_user.h"
#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "comm/request_refusal_log.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/log_sink.h"

namespace zentra {

CommandReply ExecuteReceivedCommand(TCommand& command, bool replyWanted, TZThread& context)
{
    const QString kind = GetCommandString(command, 2);
    if (kind == u"agent_execute") {
        const QString name = GetCommandString(command, 3);
        const QString id = GetCommandString(command, 4);
        const QString caller = GetCommandString(command, 5);
        const QString action = GetCommandString(command, 6);
        context.CommandCaller = AuthenticatedCaller(caller);
        // Held until the reply is made, whoever unloads the agent meanwhile.
        const AgentLease agent = LeaseAgent(name, id, context);
        if (!agent) {
            const QString line = QStringLiteral("ERROR : NULL AGENT : %1.%2 %3").arg(name, id, action);
            if (CurrentRequestPeer().isEmpty())
                LogTrace(line);
            else
                LimitedRequestTrace(ShownRequestText(line, 200));
            return nullptr;
        }
        // Refused by its action and rights alone: its parameters are never read.
        const QString effective = action == u"ServerAction" && GetCommandString(command, 8) == u"UserLoggedIn"
                                      ? QStringLiteral("UserLoggedIn")
                                      : action;
        if (const QString refusal = ActionRefusal(*agent, effective, CurrentRequestIdentity()); !refusal.isEmpty()) {
            LimitedRequestTrace(QStringLiteral("ERROR : %1 refused to %2")
                                    .arg(ShownRequestText(effective), CurrentRequestIdentity()->userName));
            return ActionErrorReply(refusal);
        }
        QStringList parameters;
        parameters.reserve(kActionParameterCount);
        // The bytes of a sent file (parameter 8 of "SendFile") stay in the command, where
        // its handler reads them: as text they would be held twice more.
        const int fileBytes = action == u"SendFile" ? 8 : -1;
        for (int i = 0; i < kActionParameterCount; ++i)
            parameters.append(i == fileBytes ? QString() : GetCommandString(command, 7 + i));
        CommandReply reply = AgentExecute(*agent, caller, action, std::move(parameters), &command, &context);
        if (!reply) {
            reply = std::make_shared<TCommand>(NewReplyCommand());
            AddReplyString(*reply, QStringLiteral("ok"));
        }
        return reply;
    }
    if (kind == u"update_info") {
        const AgentLease agent = LeaseAgent(GetCommandString(command, 3), GetCommandString(command, 4), context);
        if (!agent)
            return nullptr;
        const QString caller = GetCommandString(command, 5);
        context.CommandCaller = AuthenticatedCaller(caller);
        const QStringList parameters{caller, GetCommandString(command, 6),
                                     replyWanted ? QStringLiteral("synch") : QStringLiteral("asynch"),
                                     QString::number(quintptr(&command))};
        CommandReply reply =
            AgentExecute(*agent, caller, QStringLiteral("update_info"), parameters, &command, &context);
        return replyWanted ? reply : nullptr;
    }
    if (kind == u"return_info") {
        // The answer to a request this process sent, run here by the sender: as a request
        // of its own it would write any agent's variables, its code included.
        if (!CurrentRequestPeer().isEmpty()) {
            LimitedRequestTrace(QStringLiteral("ERROR : return_info is no request; refused from ")
                                + CurrentRequestPeer());
            return nullptr;
        }
        context.CommandCaller = AuthenticatedCaller(GetCommandString(command, 3));
        const QStringList items = GetCommandString(command, 3).split(u';');
        const AgentLease agent = LeaseAgent(items.value(1), items.value(2), context);
        if (agent)
            agent->LoadVarsFromCommand(command, 6, &context);
        return nullptr;
    }
    return nullptr;
}

}  // namespace zentra
