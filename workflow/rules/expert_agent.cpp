/*
 * Registers an expert's agent and hands it its source, using a local TAgent as the carrier. The
 * source is loaded and its agent-info block parsed before anything else, since the name used for
 * the lookup and the registration comes from there. An unknown name is first created on the
 * server; both new and known agents then go through SendUpdateInfo.
 */
#include "workflow/rules/expert_agent.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "workflow/rules/rules_data.h"

namespace zentra {

namespace {

// No reply at all counts as a refusal, as does "error" in either of the two positions.
bool refused(const CommandReply& reply)
{
    return !reply || GetCommandString(*reply, 1) == u"error" || GetCommandString(*reply, 2) == u"error";
}

}  // namespace

QString CreateExpertAgent(TZThread& session, ScriptEngine& engine, const QString& code, const QString& source)
{
    TAgent agent(engine);
    agent.Name = code;
    agent.SetVar(QStringLiteral("__code"), 0, &session, source);
    agent.SetVar(QStringLiteral("__step_count"), 0, &session, QStringLiteral("0"));
    agent.ParseAgentInfo(&session);
    const QString name = agent.GetVar(QStringLiteral("AgentName"), 0).trimmed();
    if (name.isEmpty())
        return QStringLiteral("Agent must have a name!");
    // The name declared in the source replaces the code from here on.
    agent.Name = name;
    const RulesData data = SessionRulesData(session);
    // Only a row whose AG_ID is null or empty counts as the registration; rows of the same name
    // that carry an AG_ID do not prevent the creation.
    const bool exists = !data.rows(QStringLiteral("SELECT AG_NAME FROM OV_AGENT WHERE (AG_NAME = :N) AND "
                                                  "((AG_ID IS NULL) OR (AG_ID = ''))"),
                                   {name})
                             .isEmpty();
    if (!exists) {
        const QString host = session.Application ? session.Application->ServerAddress : QString();
        const CommandReply reply = SendAgentMessage(
            QStringLiteral("SERVER_AG"), QStringLiteral("create_agent"),
            {name, QString(), host, session.UserName, QStringLiteral("TERMINAL_AG.") + session.LoginName,
             QStringLiteral("Expert"), session.UserName, agent.GetVar(QStringLiteral("__timer_interval"), 0)},
            QString(), session.SessionKey, true, false, session);
        // Leaving here means the source is not sent when the registration fails.
        if (refused(reply))
            return QStringLiteral("The server refused to create the expert agent %1").arg(name);
        // Whoever made the expert is the one it belongs to (and may change its rules).
        agent.SetVar(QStringLiteral("__activation_user"), 0, &session, session.UserName);
    }
    SendUpdateInfo(agent, session);
    return {};
}

}  // namespace zentra
