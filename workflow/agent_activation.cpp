#include "workflow/agent_activation.h"

#include "agents/acting_user.h"
#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "agents/source_procedure.h"
#include "agents/workflow_sql.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/run_state_file.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_instances.h"
#include "workflow/process_records.h"
#include "workflow/step_completion.h"

#include <QFileInfo>

#include <optional>

namespace zentra {

namespace {

const QString kWait = QStringLiteral("WAIT");
const QString kNoWait = QStringLiteral("NOWAIT");

bool terminated(const TAgent& agent)
{
    return agent.GetVar(QStringLiteral("__action_code_terminated"), 0) == u"1";
}

// The failure of an activation, after it was undone.
class ActivationFailed : public Exception {
public:
    using Exception::Exception;
};

// One activation: the agent's activation lock, the rights of the request that started it
// (if one did), its session transaction and what it takes to undo it. Leaving without
// Commit undoes everything the run changed.
class ActivationScope {
public:
    ActivationScope(TAgent& agent, TZThread& session)
        : m_agent(agent), m_session(session), m_lock(agent.Lock(TAgent::kActivationLock)), m_rights(session)
    {
        if (m_agent.Activation)
            throw Exception(QStringLiteral("The agent %1 is in an activation already").arg(agent.FullName()));
        m_snapshot = agent.SnapshotVars();
        m_previousSession = agent.Store().session();
        agent.Store().SetSession(&session);
        agent.OpenRunStateJournal();
        m_transaction.emplace(&session);
    }

    ~ActivationScope()
    {
        m_agent.Activation.reset();
        if (!m_committed) {
            m_transaction->Rollback();
            m_agent.UndoRunStateFiles();
            m_agent.RestoreVars(m_snapshot);
        }
        m_agent.Store().SetSession(m_previousSession);
    }

    ActivationScope(const ActivationScope&) = delete;
    ActivationScope& operator=(const ActivationScope&) = delete;

    // A fresh procedure in the slot, bound to the agent.
    TProcedure& NewActivation()
    {
        ScriptEngine* engine = AgentEngine();
        if (!engine)
            throw Exception(QStringLiteral("Agents need the script engine"));
        m_agent.Activation = std::make_unique<TProcedure>(*engine);
        m_agent.Activation->SetAgent(&m_agent);
        m_agent.Activation->SetName(m_agent.FullName());
        return *m_agent.Activation;
    }

    // Reads the state the last activation left, on `branch`. A state that cannot be
    // read whole stops the activation: resuming half of it would redo or skip work.
    void LoadState(int branch)
    {
        if (m_agent.Activation->LoadRunState(branch, QString(), &m_session) == RunStateLoad::Refused)
            throw ActivationFailed(QStringLiteral("its run state cannot be read (see the log)"));
    }

    // Runs the slot's procedure under the agent's limits. Raises ActivationFailed when
    // the code raised, ran too long or too many statements.
    void Run()
    {
        ScriptRunState& rs = RunState();
        const qint64 budget = rs.StepBudget;
        const auto deadline = rs.Deadline;
        const bool passed = rs.DeadlinePassed;
        const int errors = rs.ErrorCount;
        rs.StepBudget = m_agent.MaxActivationStatements;
        rs.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_agent.MaxActivationSeconds);
        rs.DeadlinePassed = false;
        QString failure;
        try {
            m_agent.Activation->ExecLine(&m_session);
        } catch (const std::exception& e) {
            failure = ExceptionMessage(e);
        }
        if (rs.DeadlinePassed)
            failure = QStringLiteral("it ran past its time of %1 seconds").arg(m_agent.MaxActivationSeconds);
        else if (rs.StepBudget == 0)
            failure = QStringLiteral("it ran more than %1 statements").arg(m_agent.MaxActivationStatements);
        else if (failure.isEmpty() && rs.ErrorCount > errors)
            failure = QStringLiteral("its code raised: ") + rs.LastError;
        rs.StepBudget = budget;
        rs.Deadline = deadline;
        rs.DeadlinePassed = passed;
        if (!failure.isEmpty())
            throw ActivationFailed(failure);
    }

    // The run's end without suspension: the final state ("<name>.<id>.0.pr").
    void FinalSaveUnlessAsleep()
    {
        if (m_agent.GetVar(QStringLiteral("__in_sleep"), 0) != u"1")
            m_agent.Activation->SaveRunState(true, QString(), &m_session);
    }

    void Commit()
    {
        const QString ended = endedInstanceFolder();
        m_agent.Activation.reset();
        m_transaction->Commit();
        m_agent.CloseRunStateJournal();
        m_committed = true;
        // Only once the end is committed: an activation undone leaves the instance alive.
        // The state before the step counter stays: a new run of the instance loads it.
        if (!ended.isEmpty()) {
            const qint64 counter = m_agent.GetVar(QStringLiteral("__ov_curr_step"), 0).toLongLong();
            RemoveRunStates(ended, m_agent.Name, m_agent.Id, counter - 1);
        }
    }

private:
    // The folder of the run states of an instance whose code ended in this activation
    // ("end_action"), or empty. A debugged run and a planner keep one state under the
    // agent's own name, which is not the instance's to remove.
    QString endedInstanceFolder() const
    {
        const ScriptEngine* engine = AgentEngine();
        if (!m_agent.Activation || !terminated(m_agent) || m_agent.Id.isEmpty() || !engine || engine->AgentDebugging()
            || m_agent.Kind.load() == TAgent::kKindPlanner)
            return {};
        return QFileInfo(m_agent.Activation->RunStatePath(QString(), false, true, &m_session)).path();
    }

    TAgent& m_agent;
    TZThread& m_session;
    std::lock_guard<std::recursive_mutex> m_lock;
    RequestRunRights m_rights;
    TAgent::VarSnapshot m_snapshot;
    TZThread* m_previousSession = nullptr;
    std::optional<TSessionTransaction> m_transaction;
    bool m_committed = false;
};

// After the undo: the agent says why it stopped, in its variables and the log.
void markFailed(TAgent& agent, TZThread& session, const QString& reason)
{
    LogNotice(QStringLiteral("Agent %1 failed: %2; its activation was rolled back").arg(agent.FullName(), reason));
    agent.SetVar(QStringLiteral("__failed"), 0, &session, QStringLiteral("1"));
    agent.SetVar(QStringLiteral("__failed_reason"), 0, &session, reason);
}

// Compiles the agent's code, which declares its activities and fills its action code,
// then the action code into `p`.
void compileActionCode(TAgent& agent, TProcedure& p, TZThread& session)
{
    agent.SetVar(QStringLiteral("__step_count"), 0, &session, QStringLiteral("0"));
    p.SetSource(SourceLines(agent.GetVar(QStringLiteral("__code"), 0)));
    p.Compile(&session);
    p.SetSource(SourceLines(agent.GetVar(QStringLiteral("__action_code"), 0)));
    p.Compile(&session);
}

void setActivationVars(TAgent& agent, TProcedure& p)
{
    p.SetVar(QStringLiteral("__ag_name"), agent.Name, 1, 0);
    p.SetVar(QStringLiteral("__ag_id"), agent.Id, 1, 0);
    for (const char* name : {"__ov_process", "__activation_user", "__caller_name", "__caller_id", "__activation_agent"})
        p.SetVar(QString::fromLatin1(name), agent.GetVar(QString::fromLatin1(name), 0), 1, 0);
}

// What follows an activation that ended the agent's work: its removal when it asked for
// it, and the wake-up of the agent that created it. Both are the server's own calls, not
// the requesting user's.
void endChecks(TAgent& agent, TZThread& session, bool notifyCreator)
{
    if (!terminated(agent))
        return;
    const ServerOwnCall own;
    if (agent.GetVar(QStringLiteral("__delete_on_termination"), 0) == u"1")
        SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("delete_active_agent"),
                         {agent.FullName(), agent.Name, agent.Id}, QString(), session.SessionKey, false, false,
                         session);
    const QString creator = agent.GetVar(QStringLiteral("__caller_name"), 0);
    if (notifyCreator && !creator.isEmpty())
        SendAgentMessage(creator + u'.' + agent.GetVar(QStringLiteral("__caller_id"), 0), QStringLiteral("agent_rerun"),
                         {QStringLiteral("agentended"), agent.GetVar(QStringLiteral("__caller_branch"), 0)}, QString(),
                         session.SessionKey, false, false, session);
}

TZThread& sessionOf(const TActionCall& call)
{
    return ActionSession(call);
}

}  // namespace

void AgentRun(TProcedure* caller, const QString& instance, const QString& mode, const QStringList& parameters,
              TZThread& session)
{
    const AgentLease found = LeaseAgent(AgentNamePart(instance), AgentIdPart(instance), session);
    if (!found)
        throw Exception(QStringLiteral("There is no agent %1").arg(instance));
    TAgent& agent = *found;
    try {
        ActivationScope scope(agent, session);
        agent.SetVar(QStringLiteral("__synch_mode"), 0, &session, mode);
        agent.SetVar(QStringLiteral("__caller_branch"), 0, &session,
                     caller ? QString::number(caller->currentBranch()) : QStringLiteral("-1"));
        agent.SetVar(QStringLiteral("__in_sleep"), 0, &session, QStringLiteral("0"));
        TProcedure& p = scope.NewActivation();
        // The final state of an earlier run of this instance, when there is one.
        scope.LoadState(0);
        compileActionCode(agent, p, session);
        setActivationVars(agent, p);
        for (int i = 0; i < parameters.size(); ++i)
            p.SetVar(QStringLiteral("__params"), parameters[i], 1, i + 1);
        p.ClearBranches();
        p.SetActiveLine(0);
        scope.Run();
        scope.FinalSaveUnlessAsleep();
        scope.Commit();
    } catch (const ActivationFailed& e) {
        markFailed(agent, session, e.message());
        throw Exception(QStringLiteral("Agent %1 failed: %2").arg(instance, e.message()));
    }
    endChecks(agent, session, false);
    if (mode == kWait && !terminated(agent) && caller)
        caller->WaitInCurrentBranch();
}

CommandReply ContinueExecution(TAgent& agent, const QString& caller, const QStringList& parameters, TZThread& session)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    const QString event = parameters.value(0);
    const bool expert = event == u"expertcall";
    QString mode;
    int branch = 0;
    bool activated = false;
    try {
        ActivationScope scope(agent, session);
        if (event == u"userstependded") {
            const QString step = QString::number(WholeNumberOf(parameters.value(1)));
            if (QueryValue(&session, QStringLiteral("SELECT FINISHED FROM OV_STEP WHERE (OV_STEP = :S)"), {step})
                == u"1")
                return reply;  // finished before: nothing to do, and no end checks
            if (!BpmFinishStep(session, step, agent.GetVar(QStringLiteral("__ov_curr_step"), 0), parameters.value(4),
                               reply.get())) {
                scope.Commit();
                return reply;
            }
            AddCommandString(*reply, QStringLiteral("ok"));
            const QList<ServiceRow> rows = QueryRows(
                &session, QStringLiteral("SELECT STEP_MODE, BRANCH_ID FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
            if (!rows.isEmpty()) {
                mode = WholeNumberOf(rows.first().value("STEP_MODE")) == 1 ? kWait : kNoWait;
                branch = static_cast<int>(WholeNumberOf(rows.first().value("BRANCH_ID")));
            }
        } else if (expert || event == u"messagearrived") {
            mode = kWait;
        } else if (event == u"timerwakeup") {
            mode = kWait;
            agent.Kind = TAgent::kKindPlanner;
        } else if (event == u"agentended") {
            bool ok = false;
            branch = parameters.value(1).trimmed().toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("\"%1\" names no branch").arg(parameters.value(1)));
            // An instance started without a calling procedure names branch -1: there is
            // no branch of ours waiting for it.
            if (branch >= 0)
                mode = kWait;
        }
        if (mode == kWait) {
            TProcedure& p = scope.NewActivation();
            if (!expert) {
                LogTrace(QStringLiteral("WAKEUP"));
                scope.LoadState(branch);
            } else {
                LogTrace(QStringLiteral("DO NOT WAKEUP"));
            }
            const int activeLine = p.activeLine();
            // A new procedure starts with its first branch already made: only a state read
            // from a file counts as restored, and an expert never reads one.
            const bool restored = !expert && p.BranchCount() > 0;
            if (!restored) {
                // A planner or expert that never ran has its action code only in its code.
                if (agent.GetVar(QStringLiteral("__action_code"), 0).trimmed().isEmpty()) {
                    compileActionCode(agent, p, session);
                } else {
                    p.SetSource(SourceLines(agent.GetVar(QStringLiteral("__action_code"), 0)));
                    p.Compile(&session);
                }
            }
            setActivationVars(agent, p);
            if (event == u"userstependded")
                p.SetVar(QStringLiteral("__ov_step"), QString::number(WholeNumberOf(parameters.value(1))), 1, 0);
            if (expert)
                for (int i = 1; i <= 10; ++i)
                    p.SetVar(QStringLiteral("__params"), parameters.value(i), 1, i);
            if (restored && !expert && event != u"timerwakeup") {
                // Go on after the statement the branch waited on.
                p.ResumeAt(activeLine);
            } else {
                p.ClearBranches();
                p.SetActiveLine(0);
            }
            scope.Run();
            if (!expert)
                scope.FinalSaveUnlessAsleep();
            if (expert) {
                AddCommandString(*reply, QStringLiteral("return_info"));
                AddCommandString(*reply, caller);
                AddCommandString(*reply, QString::number(p.VarCount()));
                for (const auto& var : p.vars()) {
                    AddCommandString(*reply, QString::number(var->Values.size()));
                    for (int e = 0; e < var->Values.size(); ++e) {
                        AddCommandString(*reply, var->Name);
                        AddCommandString(*reply, QString::number(e));
                        AddCommandString(*reply, var->Values[e]);
                    }
                }
            }
            activated = true;
        }
        scope.Commit();
    } catch (const ActivationFailed& e) {
        markFailed(agent, session, e.message());
        reply = std::make_shared<TCommand>(NewCommand(0));
        AddCommandString(*reply, QStringLiteral("error"));
        AddCommandString(*reply, QStringLiteral("Agent %1 failed: %2").arg(agent.FullName(), e.message()));
        return reply;
    }
    Q_UNUSED(activated);
    endChecks(agent, session, true);
    return reply;
}

void CancelBranch(TAgent& agent, const QStringList& parameters, TZThread& session)
{
    if (parameters.value(0) != u"userstependded")
        return;
    const QString step = QString::number(WholeNumberOf(parameters.value(1)));
    try {
        ActivationScope scope(agent, session);
        QString mode;
        int branch = 0;
        if (QueryValue(&session, QStringLiteral("SELECT FINISHED FROM OV_STEP WHERE (OV_STEP = :S)"), {step}) != u"1") {
            RowWrite row;
            row.Set(QStringLiteral("FINISHED"), QStringLiteral("1"))
                .Set(QStringLiteral("CANCELED"), QStringLiteral("1"))
                .Set(QStringLiteral("S2"), agent.GetVar(QStringLiteral("__ov_curr_step"), 0))
                .Literal(QStringLiteral("FINISHED_AT_DATE"), DateLiteral(session, WorkflowToday()))
                .Literal(QStringLiteral("FINISHED_AT_TIME"), TimeLiteral(session, WorkflowTimeOfDay()))
                .Set(QStringLiteral("UNAME"), parameters.value(4));
            row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step);
            const QList<ServiceRow> rows = QueryRows(
                &session, QStringLiteral("SELECT STEP_MODE, BRANCH_ID FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
            if (!rows.isEmpty()) {
                mode = WholeNumberOf(rows.first().value("STEP_MODE")) == 1 ? kWait : kNoWait;
                branch = static_cast<int>(WholeNumberOf(rows.first().value("BRANCH_ID")));
            }
        }
        if (mode == kWait) {
            TProcedure& p = scope.NewActivation();
            scope.LoadState(branch);
            p.SetVar(QStringLiteral("__ov_step"), step, 1, 0);
            if (branch >= 0 && branch < p.BranchCount()) {
                p.CancelBranch(branch);
                scope.Run();
                scope.FinalSaveUnlessAsleep();
            }
        }
        scope.Commit();
    } catch (const ActivationFailed& e) {
        markFailed(agent, session, e.message());
    } catch (const std::exception& e) {
        LogError(e);
    }
}

QString NumberedRunStatePath(TAgent& agent, TZThread& session, qint64 step)
{
    ScriptEngine* engine = AgentEngine();
    if (!engine || engine->AgentDebugging() || agent.Kind.load() == TAgent::kKindPlanner || agent.Id.isEmpty())
        return {};
    TProcedure probe(*engine);
    probe.SetAgent(&agent);
    const QString finalState = probe.RunStatePath(QString(), false, true, &session);
    return JoinPath(QFileInfo(finalState).path(), RunStateFileName(agent.Name, agent.Id, step));
}

CommandReply GetAllVars(TAgent& agent, const QStringList& parameters)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("return_info"));
    AddCommandString(*reply, parameters.value(0));
    AddCommandString(*reply, QStringLiteral("GetAllVars"));
    const TAgent::VarSnapshot vars = agent.SnapshotVars();
    AddCommandString(*reply, QString::number(vars.vars.size()));
    for (const TAgent::VarSnapshot::Var& var : vars.vars) {
        AddCommandString(*reply, QString::number(var.values.size()));
        for (int e = 0; e < var.values.size(); ++e) {
            AddCommandString(*reply, var.name);
            AddCommandString(*reply, QString::number(e));
            AddCommandString(*reply, var.values[e]);
        }
    }
    return reply;
}

namespace {

bool isKey(const QString& text)
{
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && trimmed != u"0";
}

// What a request from another computer may name when it starts an agent: the creator is
// woken, as the server, when the new instance ends, so it must be an agent the user may use;
// the parent step must be one he may work on (its assignee or the owner of its process).
QString startRefusal(TActionCall& call, bool child)
{
    if (!call.identity || call.identity->isAdmin)
        return {};
    TZThread& session = sessionOf(call);
    const QStringList& p = call.parameters;
    if (!p[2].trimmed().isEmpty() || !p[3].trimmed().isEmpty()) {
        const AgentLease creator = LeaseAgent(p[2], p[3], session);
        if (!creator)
            return QStringLiteral("There is no agent %1.%2 to start an agent for").arg(p[2], p[3]);
        if (const QString refusal = AgentUseRefusal(call.identity, *creator, &session, call.action); !refusal.isEmpty())
            return refusal;
    }
    if (child && isKey(p[5])) {
        const QString step = QString::number(WholeNumberOf(p[5]));
        const QString owner = QueryValue(&session,
                                         QStringLiteral("SELECT OV_PROCESS.USER_OWNER FROM OV_PROCESS, OV_STEP WHERE "
                                                        "(OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS) AND "
                                                        "(OV_STEP.OV_STEP = :S)"),
                                         {step});
        const bool owns = !owner.trimmed().isEmpty()
                          && owner.trimmed().compare(call.identity->userName.trimmed(), Qt::CaseInsensitive) == 0;
        if (!owns && !IsStepAssignee(session, step, call.identity->userName))
            return QStringLiteral("The step %1 is not yours to start an agent under").arg(step);
    }
    return {};
}

CommandReply startAgent(TActionCall& call, bool child)
{
    TZThread& session = sessionOf(call);
    if (const QString refusal = startRefusal(call, child); !refusal.isEmpty())
        return ActionErrorReply(refusal);
    const QStringList& p = call.parameters;
    InstanceRequest request;
    request.prototype = p[0];
    // The process is the requesting user's, whatever name the request gives.
    request.activationUser = ActingUser(call, p[1]);
    request.creatorName = p[2];
    request.creatorId = p[3];
    request.parentProcess = QString();
    if (child)
        request.stepParent = p[5];
    const QString instance = AgentCreate(session, request);
    const int first = child ? 6 : 5;
    const int count = child ? 15 : 14;
    AgentRun(nullptr, instance, p[4].trimmed().toUpper() == kWait ? kWait : kNoWait, p.mid(first, count), session);
    return nullptr;
}

// A request from the network wakes an agent for its owner, a holder of its position or an
// administrator; a finished step also for the step's assignee, who is who finished it
// whatever name the request gives.
QString rerunRefusal(TActionCall& call)
{
    if (!call.identity)
        return {};
    TZThread& session = sessionOf(call);
    if (call.parameters[0] == u"userstependded") {
        call.parameters[4] = call.identity->userName;
        const QString step = QString::number(WholeNumberOf(call.parameters[1]));
        const QString process =
            QueryValue(&session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
        if (!process.isEmpty() && WholeNumberOf(process) == WholeNumberOf(call.agent.GetVar("__ov_process", 0))
            && IsStepAssignee(session, step, call.identity->userName))
            return {};
    }
    return AgentUseRefusal(call.identity, call.agent, &session, call.action);
}

const ServerAgentHandlerRow kServerRows[] = {
    {"start_agent", [](TActionCall& call) { return startAgent(call, false); }},
    {"start_childagent", [](TActionCall& call) { return startAgent(call, true); }},
};

}  // namespace

void RegisterAgentActivation()
{
    RegisterServerAgentHandlers(kServerRows);
    RegisterAssistantHandler(QStringLiteral("agent_rerun"), [](TActionCall& call) -> CommandReply {
        if (const QString refusal = rerunRefusal(call); !refusal.isEmpty())
            return ActionErrorReply(refusal);
        return ContinueExecution(call.agent, call.caller, call.parameters, sessionOf(call));
    });
    RegisterAssistantHandler(QStringLiteral("GetAllVars"),
                             [](TActionCall& call) { return GetAllVars(call.agent, call.parameters); });
    RegisterStepCompletionActions();
}

void UnregisterAgentActivation()
{
    UnregisterServerAgentHandlers(kServerRows);
    for (const char* action : {"agent_rerun", "GetAllVars"})
        RegisterAssistantHandler(QString::fromLatin1(action), {});
    UnregisterStepCompletionActions();
}

}  // namespace zentra
