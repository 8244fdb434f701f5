/*
 * Binds the rule tools' data functions to one session, so that the tools can read, write and reach
 * the server agent without handling the session themselves.
 */
#include "workflow/rules/rules_data.h"

#include "agents/agent_messages.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/path_resolver.h"
#include "storage/query/zquery.h"
#include "storage/sql/client_statements.h"

namespace zentra {

RulesData SessionRulesData(TZThread& session)
{
    RulesData data;
    // This function and the two below hold the session by reference, so the session must outlive
    // the returned RulesData and its copies.
    data.rows = [&session](const QString& sql, const QStringList& values) {
        QList<ServiceRow> rows;
        ForEachClientRow(session, sql, values, [&rows](TZQuery& query) { rows.append(CurrentServiceRow(query)); });
        return rows;
    };
    data.execute = [&session](const QString& sql, const QStringList& values) {
        ExecuteClientStatement(session, sql, values);
    };
    data.serverAction = [&session](const QString& action, const QStringList& arguments) {
        return ServerAgentReplyTexts(session, action, arguments);
    };
    // A session without an application leaves the folder empty.
    if (session.Application)
        data.resourcesFolder = ResolvePath(session.Application->ResourceFolder);
    return data;
}

}  // namespace zentra
