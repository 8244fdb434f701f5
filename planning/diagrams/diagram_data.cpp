/*
 * Binds one session's statement and server-agent calls into the callbacks the diagram windows run
 * on. The value helper goes through the rows callback and dateLiteral through the session pointer,
 * so both need an object filled as SessionDiagramData fills it.
 */
#include "planning/diagrams/diagram_data.h"

#include "agents/agent_messages.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"
#include "storage/sql/client_statements.h"

namespace zentra::diagrams {

QString DiagramData::value(const QString& sql, const QStringList& values) const
{
    QString first;
    bool read = false;
    // Later rows still arrive here, so the flag keeps them from replacing the first; a null field
    // gives an empty text.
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
    // The callbacks hold the session by reference, so it must outlive this object and its copies.
    DiagramData data;
    data.session = &session;
    data.rows = [&session](const QString& sql, const QStringList& values, const std::function<void(TZQuery&)>& row) {
        ForEachClientRow(session, sql, values, row);
    };
    data.execute = [&session](const QString& sql, const QStringList& values) {
        ExecuteClientStatement(session, sql, values);
    };
    data.serverAction = [&session](const QString& action, const QStringList& values) {
        return ServerAgentReplyTexts(session, action, values);
    };
    return data;
}

}  // namespace zentra::diagrams
