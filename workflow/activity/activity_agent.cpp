/*
 * Reads one workflow step together with its process and builds from the row the agent that stands
 * behind an activity window. ClientRows runs the query and copies the result; LoadActivityAgent
 * turns the single row into variables, which ActivityActions later reads by the same names. A step
 * that is not found gives a null pointer, while bad input, a refused query or a missing script
 * engine raises.
 */
#include "workflow/activity/activity_agent.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"

namespace zentra {

QList<ServiceRow> ClientRows(TZThread& session, const QString& sql, const QStringList& values)
{
    TZQuery query(&session);
    query.SQL = QStringList{sql};
    query.ParamValues = values;
    query.UseClientMode();
    query.Activate(true);
    // An unopened query must raise here, or a refusal would look like a step that does not exist.
    if (!query.IsOpen())
        throw Exception(QStringLiteral("The server refused to read the activity: %1").arg(query.LastError));
    QList<ServiceRow> rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << CurrentServiceRow(query);
    return rows;
}

std::unique_ptr<TAgent> LoadActivityAgent(const QString& step, const QString& mode, TZThread& session)
{
    // " 42 " is accepted and sent as "42"; empty text or "4a" raises before the server is asked.
    bool number = false;
    const qlonglong key = step.trimmed().toLongLong(&number);
    if (!number)
        throw Exception(QStringLiteral("\"%1\" is not a step").arg(step));
    const QList<ServiceRow> rows =
        ClientRows(session,
                   QStringLiteral("SELECT OV_PROCESS.AGENT_NAME, OV_PROCESS.AGENT_ID, OV_STEP.FINISHED, OV_STEP.COMM, "
                                  "OV_STEP.OV_STEP, OV_STEP.STEP_ID, OV_STEP.STEP_DESCR, OV_STEP.FIRST_VIEWED_AT_DATE, "
                                  "OV_STEP.OV_PROCESS, OV_PROCESS.EXPRET_ACTV_FLAG, OV_STEP.ISTEP, OV_STEP.UNAME, "
                                  "OV_STEP.RNAME, OV_PROCESS.USER_OWNER FROM OV_PROCESS INNER JOIN OV_STEP ON "
                                  "OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS WHERE (OV_STEP.OV_STEP = :S)"),
                   {QString::number(key)});
    // The step's chat ("OV_CHAT") joins these once the process tables carry it.
    if (rows.isEmpty())
        return nullptr;
    const ServiceRow& row = rows.front();
    // Checked only after the row is found, so an unknown step returns null even without an engine.
    ScriptEngine* engine = AgentEngine();
    if (!engine)
        throw Exception(QStringLiteral("The agents' script engine is not running"));
    auto agent = std::make_unique<TAgent>(*engine);
    const auto set = [&](const QString& name, const QString& value) { agent->SetVar(name, 0, nullptr, value); };
    const QString agentName = row.value("AGENT_NAME").trimmed();
    const QString agentId = row.value("AGENT_ID").trimmed();
    const QString fullName = agentName + u'.' + agentId;
    set(QStringLiteral("FullName"), fullName);
    agent->Name = GetAgentNamePart(fullName);
    agent->Id = GetAgentIdPart(fullName);
    // Trimmed because the values are compared and sent as they stand: Forward tests
    // EXPRET_ACTV_FLAG for exactly "1".
    for (const char* column : {"OV_STEP", "STEP_ID", "FIRST_VIEWED_AT_DATE", "OV_PROCESS", "FINISHED", "ISTEP", "UNAME",
                               "RNAME", "EXPRET_ACTV_FLAG", "AGENT_NAME", "AGENT_ID", "USER_OWNER"})
        set(QString::fromLatin1(column), row.value(QString::fromLatin1(column)).trimmed());
    // A description "Check" with the comment "urgent" becomes "Check, urgent"; a blank comment
    // adds no comma.
    const QString comment = row.value("COMM").trimmed();
    set(QStringLiteral("DESCR"),
        comment.isEmpty() ? row.value("STEP_DESCR") : row.value("STEP_DESCR") + QStringLiteral(", ") + comment);
    set(QStringLiteral("_MODE"), mode);
    return agent;
}

}  // namespace zentra
