/*
 * Creates agents, finds the one a request addresses and decides when a loaded one may be freed. A
 * lookup tries the three fixed agents, then the application's running list, and last reads the
 * stored row and builds an agent from it. A lease on a running agent is a shared pointer whose
 * deleter lowers a counter in the agent; unloading takes the agent off the list and marks it, and
 * the last lease to end deletes it. List, counter and mark change under one process-wide mutex
 * that is not recursive, so code holding it must not call a function that takes it.
 */
#include "agents/agent_lookup.h"

#include "agents/agent.h"
#include "agents/agent_ports.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "script/procedure.h"
#include "storage/query/zquery_services.h"

#include <memory>
#include <mutex>

namespace zentra {

namespace {

// Makes an SQL text literal by doubling the quotes inside: O'Hara becomes 'O''Hara'. readAgentRow
// puts the name into the statement's text, where a single quote left as it is would end the
// literal early.
QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

std::optional<ResultRow> readAgentRow(TZThread& context, const QString& fullName)
{
    // A reader set here replaces the query altogether: when it finds nothing, that is the answer
    // and the database is not asked.
    if (context.Application)
        if (const StoredAgentRows* stored = context.Application->Slots().Find<StoredAgentRows>();
            stored && stored->Read)
            return stored->Read(context, fullName);
    // The LEFT JOIN keeps an agent that has no OV_PROCESS row; its BU_FLAG is then not "1", and
    // LeaseAgent stores "0".
    const QList<ResultRow> rows = SelectRows(
        context, {QStringLiteral("SELECT OV_AGENT.*, OV_PROCESS.BU_FLAG"),
                  QStringLiteral("FROM OV_AGENT LEFT JOIN OV_PROCESS ON OV_AGENT.OV_AGENT = OV_PROCESS.OV_AGENT"),
                  QStringLiteral("WHERE (AGENTNAME=") + quoted(fullName) + u')'});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// Text that is not a whole number, or is too large for 64 bits, clears `ok` and counts as not
// positive: " 12 " passes, "0", "-3" and "12a" do not.
bool positiveNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0;
}

void releaseLease(TAgent* agent)
{
    // Counted and decided under the lock that hands out leases and unloads: a lease that
    // ends as the last of a still-running agent must not look at it again after another
    // request has leased, unloaded and freed it.
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(RunningAgentsLock());
        // fetch_sub returns the count before the decrement, so 1 means the last lease: of two
        // leases, the first to end sees 2 and leaves the agent alone. At zero, an agent not marked
        // Unloaded stays in memory for the next request.
        last = agent->Leases.fetch_sub(1) == 1 && agent->Unloaded.load();
    }
    if (last)
        delete agent;
}

// Under the running agents' lock.
AgentLease leaseOf(TAgent* agent)
{
    agent->Leases.fetch_add(1);
    // Each call starts a separate shared_ptr group, and the deleter runs once per group, however
    // many copies were made. The groups do not know of each other, so the counter in the agent is
    // what adds them up.
    return AgentLease(agent, releaseLease);
}

AgentLease fixedLease(TAgent* agent)
{
    if (!agent)
        return {};
    return AgentLease(agent, [](TAgent*) {});
}

// Under the running agents' lock.
TAgent* runningAgent(const TZServer& application, const QString& name, const QString& id)
{
    for (TAgent* agent : application.State<AgentDirectory>().RunningAgents) {
        if (agent->Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The id "*" asks for the first numbered instance in list order: with ids "", "0" and "12"
        // it picks "12". Any other id must match apart from case, and an empty id matches only a
        // prototype.
        if (id == u"*" ? positiveNumber(agent->Id) : agent->Id.compare(id, Qt::CaseInsensitive) == 0)
            return agent;
    }
    return nullptr;
}

}  // namespace

std::mutex& RunningAgentsLock()
{
    static std::mutex lock;
    return lock;
}

void AddRunningAgent(TAgent* agent, TZThread& context)
{
    if (!agent || !context.Application)
        return;
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    context.Application->State<AgentDirectory>().RunningAgents.append(agent);
}

// Does not set Unloaded, so leases that end later will not delete the agent: whoever removes it
// this way still has to see to its freeing.
void RemoveRunningAgent(TAgent* agent, TZThread& context)
{
    if (!context.Application)
        return;
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    context.Application->State<AgentDirectory>().RunningAgents.removeOne(agent);
}

void StartFixedAgent(TZServer& application, const AgentSpec& spec)
{
    AgentDirectory& directory = application.State<AgentDirectory>();
    // Points at the directory's slot for the kind, so the check and the assignment below serve all
    // three. A slot already filled keeps its agent, and the new spec is ignored.
    TAgent** place = spec.Kind == 2   ? &directory.ServerAgent
                     : spec.Kind == 1 ? &directory.TerminalAgent
                     : spec.Kind == 5 ? &directory.SchedulerAgent
                                      : nullptr;
    if (!place)
        throw Exception(QStringLiteral("No fixed agent of kind ") + QString::number(spec.Kind));
    if (!*place)
        *place = CreateAgent(application, spec);
}

void FreeApplicationAgents(TZServer& application, const std::function<void(TAgent*, bool flush)>& free)
{
    AgentDirectory& directory = application.State<AgentDirectory>();
    QList<TAgent*> running;
    {
        std::lock_guard<std::mutex> guard(RunningAgentsLock());
        // Emptying the list in one step means later lookups no longer find these agents, and
        // `free` runs without the lock, which it could not take again if it were still held here.
        running.swap(directory.RunningAgents);
    }
    for (TAgent* agent : running) {
        try {
            free(agent, true);
        } catch (...) {  // the next agent is still released
            LogCurrentError();
        }
    }
    for (TAgent** agent : {&directory.TerminalAgent, &directory.SchedulerAgent, &directory.ServerAgent}) {
        if (*agent)
            free(*agent, false);
        *agent = nullptr;
    }
}

ScriptEngine* AgentEngine()
{
    const AgentPorts* ports = ProcessPort<AgentPorts>();
    return ports ? ports->Engine.load() : nullptr;
}

// The caller owns the result: it is in no list or directory slot yet, and its stored variables are
// not loaded.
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

bool IsFixedAgent(const TZServer& application, const TAgent* agent)
{
    return agent
           && (agent == application.State<AgentDirectory>().ServerAgent
               || agent == application.State<AgentDirectory>().TerminalAgent
               || agent == application.State<AgentDirectory>().SchedulerAgent);
}

AgentLease LeaseAgent(const QString& givenName, const QString& givenId, TZThread& context)
{
    TZServer* application = context.Application;
    if (!application)
        return {};
    // "NAME.ID" given as a name is that instance, never a prototype of that name.
    const qsizetype dot = givenId.isEmpty() ? givenName.indexOf(u'.') : -1;
    // Splits at the first dot, and only when no id was given: "ORDER.17" becomes ORDER and 17,
    // "ORDER.17.2" becomes ORDER and "17.2".
    const QString name = dot < 0 ? givenName : givenName.left(dot);
    const QString id = dot < 0 ? givenId : givenName.mid(dot + 1);
    // The fixed names are compared exactly, case included, and the id plays no part. If the slot
    // is empty the lease is empty too; the search does not go on to the running or stored agents.
    if (name == u"SERVER_AG")
        return fixedLease(application->State<AgentDirectory>().ServerAgent);
    if (name == u"TERMINAL_AG")
        return fixedLease(application->State<AgentDirectory>().TerminalAgent);
    if (name == u"OV_SCHEDULER")
        return fixedLease(application->State<AgentDirectory>().SchedulerAgent);
    {
        std::lock_guard<std::mutex> guard(RunningAgentsLock());
        if (TAgent* agent = runningAgent(*application, name, id))
            return leaseOf(agent);
    }
    const QString fullName = id.isEmpty() ? name : name + u'.' + id;
    // Reading the row and loading the variables happen without the lock, so a slow database does
    // not hold up lookups of other agents. That gap is why the list is searched again below.
    const std::optional<ResultRow> row = readAgentRow(context, fullName);
    if (!row)
        return nullptr;
    // Loaded whole before the others can find it: a request never sees half its variables.
    std::unique_ptr<TAgent> loaded(CreateAgent(*application, {0, name, id, true}));
    loaded->SetTypeName(row->value(QStringLiteral("AGENTTYPE")));
    loaded->BuFlag = row->value(QStringLiteral("BU_FLAG")) == u"1" ? QStringLiteral("1") : QStringLiteral("0");
    loaded->LoadStatusVars(&context);
    // Declared after `loaded`, so it is destroyed first: when the second search succeeds, the
    // surplus agent is deleted only after the lock is released.
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    if (TAgent* agent = runningAgent(*application, name, id))
        return leaseOf(agent);  // another request loaded it meanwhile: ours goes
    application->State<AgentDirectory>().RunningAgents.append(loaded.get());
    return leaseOf(loaded.release());
}

AgentLease LeaseRunningAgent(const TZServer& application, const QString& name, const QString& id)
{
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    TAgent* agent = runningAgent(application, name, id);
    return agent ? leaseOf(agent) : nullptr;
}

// The address is only compared as a number with agents known to be held here, and is not
// dereferenced, so a stale or invented value yields an empty lease.
AgentLease LeaseKnownAgent(const TZThread& session, quintptr address)
{
    TZServer* application = session.Application;
    if (!application || address == 0)
        return {};
    for (TAgent* agent :
         {application->State<AgentDirectory>().ServerAgent, application->State<AgentDirectory>().TerminalAgent,
          application->State<AgentDirectory>().SchedulerAgent})
        if (agent && reinterpret_cast<quintptr>(agent) == address)
            return fixedLease(agent);
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    for (TAgent* agent : application->State<AgentDirectory>().RunningAgents)
        if (reinterpret_cast<quintptr>(agent) == address)
            return leaseOf(agent);
    return {};
}

void UnloadAgent(const AgentLease& agent, TZThread& context)
{
    TZServer* application = context.Application;
    // A prototype is shared by every request that uses it: only instances go.
    if (!agent || !application || IsFixedAgent(*application, agent.get()) || agent->Id.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(RunningAgentsLock());
    // Only the list hands out new leases, so once the agent has left it the count only
    // falls, and the caller's own lease keeps it above zero while it is marked.
    if (application->State<AgentDirectory>().RunningAgents.removeOne(agent.get()))
        agent->Unloaded = true;
}

TAgent* CallingAgent(const TProcedure* procedure)
{
    // A procedure with no agent, or with one that is not a TAgent, fails the cast, and the search
    // moves on to its owner.
    for (const TProcedure* p = procedure; p; p = p->owner())
        if (auto* agent = dynamic_cast<TAgent*>(p->agent()))
            return agent;
    return nullptr;
}

}  // namespace zentra
