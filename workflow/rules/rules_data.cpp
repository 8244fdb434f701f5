#include "workflow/rules/rules_data.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/path_resolver.h"
#include "storage/zquery.h"

namespace zentra {

RulesData SessionRulesData(TZThread& session)
{
    RulesData data;
    data.rows = [&session](const QString& sql, const QStringList& values) {
        TZQuery query(&session);
        query.UseClientMode();
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Activate(true);
        QList<ServiceRow> rows;
        for (query.first(); !query.eof(); query.next())
            rows.append(CurrentServiceRow(query));
        return rows;
    };
    data.execute = [&session](const QString& sql, const QStringList& values) {
        TZQuery query(&session);
        query.UseClientMode();
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Execute();
    };
    data.serverAction = [&session](const QString& action, const QStringList& arguments) {
        const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, arguments, QString(),
                                                    session.SessionKey, true, false, session);
        QStringList answer;
        if (reply)
            for (int i = 2; i <= reply->count; ++i)
                answer << GetCommandString(*reply, i);
        return answer;
    };
    if (session.Application)
        data.resourcesFolder = ResolvePath(session.Application->ResourceFolder);
    return data;
}

}  // namespace zentra
