#include "agents/agent_lookup.h"

#include "agents/agent.h"
#include "core/appl.h"
#include "core/appl_commands.h"
#include "core/zserver.h"
#include "core/zthread.h"
#include "platform/base/exception.h"
#include "script/procedure.h"

#include <atomic>
#include <mutex>

namespace zentra {

namespace {

std::atomic<ScriptEngine*> g_engine{nullptr};
std::mutex g_readerLock;
AgentRowReader g_reader;

QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

std::optional<ResultRow> readAgentRow(TZThread& context, const QString& fullName)
{
    AgentRowReader reader;
    {
        std::lock_guard<std::mutex> guard(g_readerLock);
        reader = g_reader;
    }
    if (reader)
        return reader(context, fullName);
    TDAppl* appl = TDAppl::Instance();
    if (!appl || !appl->Services.SelectRows)
        return std::nullopt;
    const QList<ResultRow> rows = appl->Services.SelectRows(
        context, {QStringLiteral("SELECT OV_AGENT.*, OV_PROCESS.BU_FLAG"),
                  QStringLiteral("FROM OV_AGENT LEFT JOIN OV_PROCESS ON OV_AGENT.OV_AGENT = OV_PROCESS.OV_AGENT"),
                  QStringLiteral("WHERE (AGENTNAME=") + quoted(fullName) + u')'});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

bool positiveNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0;
}

}  // namespace

void SetAgentEngine(ScriptEngine* engine)
{
    g_engine = engine;
}
ScriptEngine* AgentEngine()
{
    return g_engine.load();
}

TAgent* CreateAgent(TZServer& application, const AgentSpec& spec)
{
    Q_UNUSED(application);
    ScriptEngine* engine = AgentEngine();
    if (!engine)
        throw Exception(QStringLiteral("Agents need the script engine"));
    auto* agent = new TAgent(*engine);
    agent->Kind = spec.Kind;
    agent->Name = spec.Name;
    agent->Id = spec.Id;
    agent->SetPersistent(spec.Persistent);
    return agent;
}

void FreeAgent(TAgent* agent, bool flush, TZThread* session)
{
    if (!agent)
        return;
    if (flush)
        agent->FlushChangedVars(session);
    delete agent;
}

void SetAgentRowReader(AgentRowReader reader)
{
    std::lock_guard<std::mutex> guard(g_readerLock);
    g_reader = std::move(reader);
}

TAgent* FindAgent(const QString& name, const QString& id, TZThread& context)
{
    TZServer* application = context.Application;
    if (!application)
        return nullptr;
    if (name == u"SERVER_AG")
        return application->ServerAgent;
    if (name == u"TERMINAL_AG")
        return application->TerminalAgent;
    if (name == u"OV_SCHEDULER")
        return application->SchedulerAgent;
    for (TAgent* agent : application->RunningAgents) {
        if (agent->Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (id == u"*" ? positiveNumber(agent->Id) : agent->Id.compare(id, Qt::CaseInsensitive) == 0)
            return agent;
    }
    const QString fullName = id.isEmpty() ? name : name + u'.' + id;
    const std::optional<ResultRow> row = readAgentRow(context, fullName);
    if (!row)
        return nullptr;
    TAgent* agent = CreateAgent(*application, {0, name, id, true});
    agent->SetTypeName(row->value(QStringLiteral("AGENTTYPE")));
    AddRunningAgent(agent, context);
    agent->BuFlag = row->value(QStringLiteral("BU_FLAG")) == u"1" ? QStringLiteral("1") : QStringLiteral("0");
    agent->LoadStatusVars(&context);
    return agent;
}

TAgent* CallingAgent(const TProcedure* procedure)
{
    for (const TProcedure* p = procedure; p; p = p->Owner)
        if (auto* agent = dynamic_cast<TAgent*>(p->Agent))
            return agent;
    return nullptr;
}

TZThread* AgentCommandSession(TZThread* given, TAgent* agent)
{
    if (given)
        return given;
    if (agent && agent->Store().Session)
        return agent->Store().Session;
    TDAppl* appl = TDAppl::Instance();
    return appl ? appl->MainContext : nullptr;
}

}  // namespace zentra
