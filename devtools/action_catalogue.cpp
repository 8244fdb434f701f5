#include "devtools/action_catalogue.h"

#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"

namespace zentra {

namespace {

// [description, command] -> "ok", the entry's key.
CommandReply serverPublishToActionMap(TActionCall& call)
{
    // A request from another computer publishes for a developer or an administrator; the
    // server's own calls have no identity and pass.
    if (call.identity && !call.identity->isAdmin && !call.identity->isDeveloper)
        return ActionErrorReply(QStringLiteral("Only developers and administrators publish to the action catalogue"));
    const QString description = call.parameters[0].trimmed();
    const QString command = call.parameters[1];
    if (description.isEmpty() || command.trimmed().isEmpty())
        return ActionErrorReply(QStringLiteral("An entry of the action catalogue needs a description and a command"));
    TZThread* session = &ActionSession(call);
    const QString findKey = QStringLiteral("SELECT OV_ACTMAP FROM OV_ACTMAP WHERE (ADESCR = :D)");
    QString key = QueryValue(session, findKey, {description});
    if (key.isEmpty() || key == u"0") {
        ExecuteStatement(session, QStringLiteral("INSERT INTO OV_ACTMAP (ADESCR, ACOMMAND) VALUES (:D, :C)"),
                         {description, command});
        key = QueryValue(session, findKey, {description});
    } else {
        ExecuteStatement(session,
                         QStringLiteral("UPDATE OV_ACTMAP SET ADESCR = :D, ACOMMAND = :C WHERE (OV_ACTMAP = :K)"),
                         {description, command, key});
    }
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, key);
    return reply;
}

}  // namespace

QString AgentStartCommand(const QString& agentName)
{
    return QStringLiteral("call bpm_startagent(\"%1\")").arg(agentName);
}

QString PublishToActionMap(TZThread& session, const QString& description, const QString& command)
{
    const CommandReply reply =
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("publish_to_action_map"), {description, command},
                         QString(), session.SessionKey, true, false, session);
    if (!reply)
        return QStringLiteral("The server did not answer");
    if (reply->count >= 3 && GetCommandString(*reply, 2) == u"error")
        return GetCommandString(*reply, 3);
    return {};
}

void RegisterActionCatalogueActions()
{
    RegisterServerAgentHandler(QStringLiteral("publish_to_action_map"), serverPublishToActionMap);
}

}  // namespace zentra
