/*
 * Decides from a request's session identity whether its action is refused outright and which user
 * it acts for; a null identity is neither refused nor renamed.
 */
#include "agents/acting_user.h"

#include "agents/action_table.h"
#include "agents/agent.h"
#include "comm/request_refusal_log.h"

namespace zentra {

QString ActionRefusal(const TAgent& agent, const QString& action, const TSessionIdentity* identity)
{
    if (!identity || identity->isAdmin)
        return {};
    if (agent.Name == u"OV_SCHEDULER")
        return QStringLiteral("The scheduler run needs administrator rights");
    if (agent.Name != u"SERVER_AG")
        return {};
    const ActionSpec* spec = FindServerAgentAction(action);
    if (!spec)
        return QStringLiteral("Unknown action \"%1\"").arg(ShownRequestText(action));
    if (spec->rights == ActionRights::Administrator)
        return QStringLiteral("The action \"%1\" needs administrator rights").arg(action);
    // The agent-user and own-user rights pass here, since only the handler knows the agent or
    // password concerned.
    return {};
}

QString ActingUser(const TActionCall& call, const QString& named)
{
    if (!call.identity)
        return named;
    // An administrator who names a blank user acts as himself.
    if (call.identity->isAdmin && !named.trimmed().isEmpty())
        return named;
    return call.identity->userName;
}

}  // namespace zentra
