#include "planning/diagrams/diagram_data.h"

#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "scheduling/schedule_sql.h"
#include "storage/zquery.h"

namespace zentra::diagrams {

QString DiagramData::value(const QString& sql, const QStringList& values) const
{
    QString first;
    bool read = false;
    rows(sql, values, [&](TZQuery& query) {
        if (!read && query.fieldCount() > 0)
            first = query.field(0).isNull() ? QString() : query.field(0).asString();
        read = true;
    });
    return first;
}

QString DiagramData::dateLiteral(double day) const
{
    return sched::ScheduleSql(*session).date(day);
}

DiagramData SessionDiagramData(TZThread& session)
{
    DiagramData data;
    data.session = &session;
    data.rows = [&session](const QString& sql, const QStringList& values, const std::function<void(TZQuery&)>& row) {
        TZQuery query(&session);
        query.UseClientMode();
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Activate(true);
        for (query.first(); !query.eof(); query.next())
            row(query);
    };
    data.execute = [&session](const QString& sql, const QStringList& values) {
        TZQuery query(&session);
        query.UseClientMode();
        query.SQL = QStringList{sql};
        query.ParamValues = values;
        query.Execute();
    };
    data.serverAction = [&session](const QString& action, const QStringList& values) {
        const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action, values, QString(),
                                                    session.SessionKey, true, false, session);
        QStringList texts;
        if (reply)
            for (int i = 2; i <= reply->count; ++i)
                texts << GetCommandString(*reply, i);
        return texts;
    };
    return data;
}

}  // namespace zentra::diagrams
