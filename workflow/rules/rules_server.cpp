/*
 * Handles the insert_rule request, which carries one rule at a time and is answered with a text
 * instead of an exception for bad input or missing rights. The request is parsed, the expert's
 * code is read by its key, refusal weighs the user against that code, and then the rule is written
 * in a transaction of its own. Saving a list therefore takes one call for each rule, and the call
 * with place 0 has to come first because it clears what was stored.
 */
#include "workflow/rules/rules_server.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_rights.h"
#include "comm/command.h"
#include "platform/base/log_sink.h"
#include "remote/request_identity.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"

namespace zentra {

namespace {

CommandReply answer(const TActionCall& call, const QString& text)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, call.caller);
    AddCommandString(*reply, text);
    return reply;
}

// Why the request's user may not write the rules of the expert; empty when he may.
QString refusal(const TSessionIdentity* who, const QString& expert, TZThread& session)
{
    // A call without an identity passes like an administrator's, so code that acts on a refusal
    // may read the identity without a null test.
    if (!who || who->isAdmin)
        return {};
    if (!who->isDeveloper)
        return QStringLiteral("Only developers and administrators write the rules of an expert");
    const AgentLease agent = LeaseAgent(expert, QString(), session);
    if (agent && !MayUseAgent(who, *agent, &session))
        return QStringLiteral("The expert %1 is another user's agent").arg(expert);
    return {};
}

}  // namespace

CommandReply ServerInsertRule(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    bool placed = false;
    bool keyed = false;
    const int place = call.parameters[0].trimmed().toInt(&placed);
    const qlonglong key = call.parameters[1].trimmed().toLongLong(&keyed);
    if (!placed || place < 0 || !keyed)
        return answer(call, QStringLiteral("No expert and place for the rule"));
    // Rights are judged by the code stored under the key, not by a name from the request.
    const QString expert = QueryValue(&session, QStringLiteral("SELECT EXCODE FROM OV_EXPRT WHERE (OV_EXPRT = :K)"),
                                      {QString::number(key)});
    if (expert.isEmpty())
        return answer(call, QStringLiteral("There is no expert %1").arg(key));
    if (const QString refused = refusal(call.identity, expert.trimmed(), session); !refused.isEmpty()) {
        LogTrace(QStringLiteral("ERROR : insert_rule of %1 refused to %2").arg(expert, call.identity->userName));
        return answer(call, refused);
    }
    bool levelled = false;
    // The level goes into ORDR; text that is no number and a negative level both become 0, so "-2"
    // is stored as 0 and "3" as 3.
    const int level = call.parameters[6].trimmed().toInt(&levelled);
    // The delete and the first insert share one commit, so the old rules do not go without the new
    // first rule.
    TSessionTransaction transaction(&session);
    if (place == 0)
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_EXPRT_RULE WHERE (OV_EXPRT = :K)"),
                         {QString::number(key)});
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_EXPRT_RULE (OV_EXPRT, RNAME, IFSEC, THENSEC, EXPLSEC, ORDR) "
                                    "VALUES (:K, :N, :I, :T, :E, :O)"),
                     {QString::number(key), call.parameters[2], call.parameters[3], call.parameters[4],
                      call.parameters[5], QString::number(levelled ? std::max(level, 0) : 0)});
    transaction.Commit();
    return answer(call, QStringLiteral("ok"));
}

namespace {

const ServerAgentHandlerRow kRulesActions[] = {
    {"insert_rule", ServerInsertRule},
};

}  // namespace

void RegisterRulesServer()
{
    RegisterServerAgentHandlers(kRulesActions);
}

void UnregisterRulesServer()
{
    UnregisterServerAgentHandlers(kRulesActions);
}

}  // namespace zentra
