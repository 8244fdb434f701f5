/*
 * Finishes, cancels, reopens and removes steps of a process, and offers part of this as actions.
 * Each handler checks the caller's right before it calls a function that writes. The writing
 * functions here open their own transaction, except BpmFinishStep and SetStepStatus. What ties
 * them together is the activation number in __ov_curr_step: finishStep has it stored in S2, and
 * StepBack uses S1 and S2 to find what an activation made or finished.
 * RegisterStepCompletionActions connects the handlers and the agents' end.
 */
#include "workflow/step_completion.h"

#include "agents/agent.h"
#include "agents/agent_end.h"
#include "agents/agent_execute.h"
#include "agents/workflow_sql.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "remote/system_tables.h"
#include "storage/query/parent_chain.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_activation.h"
#include "workflow/agent_calls.h"
#include "workflow/process_documents.h"
#include "workflow/process_records.h"

#include <QFileInfo>

namespace zentra {

namespace {

QString key(const QString& text)
{
    return QString::number(WholeNumberOf(text));
}

// Adds the finish mark with the current date and time and returns the same row, so callers can
// chain further columns or ignore the result. Nothing is written until the caller's Update.
RowWrite& finishedNow(RowWrite& row, const TZThread& session)
{
    return row.Set(QStringLiteral("FINISHED"), QStringLiteral("1"))
        .Literal(QStringLiteral("FINISHED_AT_DATE"), DateLiteral(session, WorkflowToday()))
        .Literal(QStringLiteral("FINISHED_AT_TIME"), TimeLiteral(session, WorkflowTimeOfDay()));
}

}  // namespace

// Finishes one step for a user, or returns false, with an error in reply if one is given, while
// children are open. It opens no transaction, although it writes the step, its parent's count, the
// time record and the log, so the caller must hold one, as finishStep does.
bool BpmFinishStep(TZThread& session, const QString& stepText, const QString& s2, const QString& user, TCommand* reply)
{
    const QString step = key(stepText);
    const QList<ServiceRow> counts =
        QueryRows(&session, QStringLiteral("SELECT CLD_TOT, CLD_FIN FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
    // Open children are CLD_TOT less CLD_FIN: 3 and 2 give "1", 3 and 3 give "0". A step without a
    // row leaves the text null, which also differs from "0", so an unknown step is refused here
    // and the first() below has a row to take.
    const QString open = counts.isEmpty() ? QString()
                                          : QString::number(WholeNumberOf(counts.first().value("CLD_TOT"))
                                                            - WholeNumberOf(counts.first().value("CLD_FIN")));
    if (open != u"0") {
        if (reply) {
            AddCommandString(*reply, QStringLiteral("error"));
            AddCommandString(*reply,
                             QStringLiteral("There are (%1) Child Activities Open. You cannot continue!").arg(open));
        }
        return false;
    }
    const ServiceRow s = QueryRows(&session,
                                   QStringLiteral("SELECT ASSIGNED_AT_DATE, ASSIGNED_AT_TIME, STEP_CODE, MONIT_FLAG, "
                                                  "OV_PROCESS, OV_RESOURCE_GROUP, ACTIVITY, QUANT0, OV_STEP_PARENT "
                                                  "FROM OV_STEP WHERE (OV_STEP = :S)"),
                                   {step})
                             .first();
    // One reading of the clock serves both durations, the step's FTIME and the time record's
    // RTIME.
    const double now = WorkflowNowNumber();
    const double duration = now - StoredDayNumber(s.value("ASSIGNED_AT_DATE"), s.value("ASSIGNED_AT_TIME"));
    RowWrite row;
    finishedNow(row, session)
        .Set(QStringLiteral("S2"), s2)
        .Set(QStringLiteral("UNAME"), user)
        .Set(QStringLiteral("FTIME"), NumberText(duration));
    row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step);
    // The parent's CLD_FIN is what the check at the top compares, so a finished child brings its
    // parent closer to being finished itself. Only the direct parent is raised; NZ lets a null
    // count start from 0.
    const QString parent = s.value("OV_STEP_PARENT").trimmed();
    if (!parent.isEmpty() && parent != u"0")
        // One statement: two children finished at once both count.
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_STEP SET CLD_FIN = NZ(CLD_FIN, 0) + 1 WHERE (OV_STEP = :P)"),
                         {key(parent)});
    // A monitored step must also close the user's time record. The newest WORKING record of today
    // is taken; one begun on an earlier day does not match, and without a match the exception
    // stops the caller before its Commit.
    if (s.value("MONIT_FLAG") == u"1") {
        const QList<ServiceRow> records = QueryRows(
            &session,
            QStringLiteral("SELECT TOP 1 OV_STEP_SCHED, RDATE1, RTIME1 FROM OV_STEP_SCHED WHERE (UNAME = :U) AND "
                           "(RDATE1 = %1) AND (MONIT_FLAG = '1') AND (OV_STEP = :S) AND (STAT = 'WORKING') "
                           "ORDER BY OV_STEP_SCHED DESC")
                .arg(DateLiteral(session, WorkflowToday())),
            {user, step});
        if (records.isEmpty())
            throw Exception(QStringLiteral("The monitored job %1 has no open time record of %2 today").arg(step, user));
        const ServiceRow& r = records.first();
        RowWrite record;
        record.Literal(QStringLiteral("RDATE2"), DateLiteral(session, WorkflowToday()))
            .Literal(QStringLiteral("RTIME2"), TimeLiteral(session, WorkflowTimeOfDay()))
            .Set(QStringLiteral("RTIME"), NumberText(now - StoredDayNumber(r.value("RDATE1"), r.value("RTIME1"))))
            .Set(QStringLiteral("QUANT1"), NumberText(NumberOf(s.value("QUANT0"))))
            .Set(QStringLiteral("FINISHED"), QStringLiteral("1"))
            .Set(QStringLiteral("STAT"), QStringLiteral("FINISHED"));
        record.Update(session, QStringLiteral("OV_STEP_SCHED"), QStringLiteral("OV_STEP_SCHED"),
                      r.value("OV_STEP_SCHED"));
    }
    RowWrite log;
    log.Set(QStringLiteral("REC_ID"), step)
        .Set(QStringLiteral("REC_NAME"), QStringLiteral("OV_STEP"))
        .Literal(QStringLiteral("UTIME"), TimeLiteral(session, WorkflowTimeOfDay()))
        .Literal(QStringLiteral("UDATE"), DateLiteral(session, WorkflowToday()))
        .Set(QStringLiteral("OV_PROCESS"), s.value("OV_PROCESS"))
        .Set(QStringLiteral("UMODE"), QStringLiteral("forward"))
        .Set(QStringLiteral("OV_USER"),
             QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {user}));
    log.Insert(session, QStringLiteral("OV_DATAUPDATE_LOG"));
    RefreshUserJobs(session, user);
    return true;
}

// Runs at an agent's end, through the subscription or the agent_end action. It finishes the
// agent's open steps of STEP_MODE 1 and leaves those of other modes open, then closes the process
// with its total time and its documents. Planner agents and calls without a session are left
// alone.
void AgentSuccessfullEnd(TAgent& agent, TZThread* session)
{
    if (!session || agent.Kind.load() == TAgent::kKindPlanner)
        return;
    TSessionTransaction transaction(session);
    const QList<ServiceRow> steps =
        QueryRows(session,
                  QStringLiteral("SELECT OV_STEP.OV_STEP FROM OV_PROCESS INNER JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = "
                                 "OV_STEP.OV_PROCESS WHERE (OV_STEP.FINISHED = 0) AND (OV_PROCESS.AGENT_NAME = :N) AND "
                                 "(OV_PROCESS.AGENT_ID = :I) AND (OV_STEP.STEP_MODE = 1)"),
                  {agent.Name, agent.Id});
    for (const ServiceRow& step : steps) {
        RowWrite row;
        finishedNow(row, *session);
        row.Update(*session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step.value("OV_STEP"));
    }
    const QList<ServiceRow> processes = QueryRows(
        session,
        QStringLiteral("SELECT OV_PROCESS, STARTED_AT_DATE, STARTED_AT_TIME FROM OV_PROCESS WHERE (AGENT_NAME = :N) "
                       "AND (AGENT_ID = :I)"),
        {agent.Name, agent.Id});
    // The process is closed only when name and id match exactly one row; with none or several, the
    // steps above are still finished and the commit keeps that.
    if (processes.size() == 1) {
        const ServiceRow& p = processes.first();
        RowWrite row;
        finishedNow(row, *session)
            .Set(QStringLiteral("FINAL_TIME"),
                 NumberText(WorkflowNowNumber()
                            - StoredDayNumber(p.value("STARTED_AT_DATE"), p.value("STARTED_AT_TIME"))));
        row.Update(*session, QStringLiteral("OV_PROCESS"), QStringLiteral("OV_PROCESS"), p.value("OV_PROCESS"));
        CloseProcessDocuments(*session, p.value("OV_PROCESS"));
    }
    transaction.Commit();
}

// Cancels the agent's unfinished steps, whatever their mode, and then the process of the last row
// found, with its documents, in the same transaction. An agent without open steps raises, so a
// repeated cancel is reported, and steps.last() below has a row.
void CancelProcedure(TAgent& agent, const QString& user, TZThread& session)
{
    TSessionTransaction transaction(&session);
    const QList<ServiceRow> steps =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_STEP.OV_STEP, OV_STEP.OV_PROCESS FROM OV_PROCESS INNER JOIN OV_STEP ON "
                                 "OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS WHERE (OV_STEP.FINISHED = 0) AND "
                                 "(OV_PROCESS.AGENT_NAME = :N) AND (OV_PROCESS.AGENT_ID = :I)"),
                  {agent.Name, agent.Id});
    if (steps.isEmpty())
        throw Exception(QStringLiteral("The agent %1 has no open steps to cancel").arg(agent.FullName()));
    for (const ServiceRow& step : steps) {
        RowWrite row;
        finishedNow(row, session)
            .Set(QStringLiteral("UNAME"), user)
            .Set(QStringLiteral("COMM"), QStringLiteral("<canceled>"))
            .Set(QStringLiteral("CANCELED"), QStringLiteral("1"));
        row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step.value("OV_STEP"));
        RefreshUserJobs(session, user);
    }
    RowWrite process;
    process.Set(QStringLiteral("FINISHED"), QStringLiteral("1"))
        .Set(QStringLiteral("COMM"), QStringLiteral("<canceled>"));
    process.Update(session, QStringLiteral("OV_PROCESS"), QStringLiteral("OV_PROCESS"),
                   steps.last().value("OV_PROCESS"));
    CloseProcessDocuments(session, steps.last().value("OV_PROCESS"));
    transaction.Commit();
}

// Returns the table a job row's records may be deleted from, or an empty text. The result goes
// into a DELETE as an identifier, which cannot be bound as a parameter, so its spelling matters.
QString StepBackTable(TZThread& session, const QString& named)
{
    // The name comes from a job row, which names what a form saved: it must be a table a
    // user's form may save, and stands for it only in the dictionary's own spelling.
    const QString table = named.trimmed();
    if (!MayClientWrite(table))
        return {};
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    if (schema) {
        const TSTable* entry = schema->FindTable(table);
        return entry && !entry->rodata ? entry->name : QString();
    }
    // Without a dictionary only a plain name will do.
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return {};
    // A name such as AB_1 passes this test, while 1AB, A-B and A]B do not; a ] would end the
    // bracketed name in the DELETE.
    return table.front().isDigit() ? QString() : table;
}

// Undoes the agent's last activation: deletes the records, jobs and steps it made, reopens the
// steps it finished and lowers __ov_curr_step, so the next wake-up repeats that number. With the
// variable at 5, activation 4 is undone, state 3 is the one to resume from, and the variable
// becomes 4; at 2 or less nothing happens. A failure inside the transaction is logged, not raised.
void StepBack(TAgent& agent, TZThread& session)
{
    // Held to the end, so code that takes the same activation lock cannot move the counter while
    // the rows are being undone.
    std::lock_guard<std::recursive_mutex> activation(agent.Lock(TAgent::kActivationLock));
    const qint64 current = WholeNumberOf(agent.GetVar(QStringLiteral("__ov_curr_step"), 0));
    const qint64 undone = current - 1;
    if (undone <= 1)
        return;  // the first activation cannot be undone
    // The next wake-up resumes from the state saved before the undone activation. An ended
    // instance keeps only its last state: without the one before, the wake-up would start
    // the code over in a closed process.
    const QString resumed = NumberedRunStatePath(agent, session, undone - 1);
    // An empty path skips this test; a named state file that is absent stops the undoing before
    // anything is changed.
    if (!resumed.isEmpty() && !QFileInfo::exists(resumed)) {
        LogTrace(QStringLiteral("agent_step_back: %1 has no state %2 to go back to")
                     .arg(agent.FullName(), QFileInfo(resumed).fileName()));
        return;
    }
    const QString p = QString::number(undone);
    const QString process = key(agent.GetVar(QStringLiteral("__ov_process"), 0));
    TSessionTransaction transaction(&session);
    try {
        // The records the undone activation's jobs made.
        const QList<ServiceRow> made = QueryRows(
            &session,
            QStringLiteral("SELECT OV_JOB.REC_NAME, OV_JOB.REC_ID FROM OV_JOB INNER JOIN OV_STEP ON OV_JOB.OV_STEP = "
                           "OV_STEP.OV_STEP WHERE (OV_STEP.S1 = :P) AND (OV_STEP.OV_PROCESS = :R) AND "
                           "(OV_JOB.NEWFLAG = '1')"),
            {p, process});
        // Only jobs with NEWFLAG '1' were selected, so a record that a job merely changed is not
        // deleted. The records have to be found first, since the jobs and steps that lead to them
        // go next.
        for (const ServiceRow& record : made) {
            const QString table = StepBackTable(session, record.value("REC_NAME"));
            if (table.isEmpty()) {
                LogTrace(QStringLiteral("agent_step_back: a job names \"%1\", which no job writes")
                             .arg(record.value("REC_NAME")));
                continue;
            }
            ExecuteStatement(&session, QStringLiteral("DELETE FROM [%1] WHERE ([%1] = :K)").arg(table),
                             {key(record.value("REC_ID"))});
        }
        // Jobs go before steps, because they are found through the steps' S1.
        ExecuteStatement(&session,
                         QStringLiteral("DELETE FROM OV_JOB WHERE OV_STEP IN (SELECT OV_STEP FROM OV_STEP WHERE (S1 = "
                                        ":P) AND (OV_PROCESS = :R))"),
                         {p, process});
        ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STEP WHERE (S1 = :P) AND (OV_PROCESS = :R)"),
                         {p, process});
        // Steps finished in the undone activation become open again: finishStep had the
        // activation's number put into S2.
        ExecuteStatement(
            &session, QStringLiteral("UPDATE OV_STEP SET FINISHED = 0, S2 = 0 WHERE (S2 = :P) AND (OV_PROCESS = :R)"),
            {p, process});
        agent.SetVar(QStringLiteral("__ov_curr_step"), 0, &session, p);
        transaction.Commit();
    } catch (const std::exception& e) {
        // The rows are rolled back first, then the counter is set again on its own, in case SetVar
        // above had already lowered it; rows and counter must agree on the activation.
        transaction.Rollback();
        agent.SetVar(QStringLiteral("__ov_curr_step"), 0, &session, QString::number(current));
        LogError(e);
    }
}

// Cancels the open steps of the agent's process whose description equals the given text. Unlike
// CancelProcedure it does not close the process, accepts that no step matches, and logs an error
// instead of raising it.
void CloseActivities(TAgent& agent, const QString& description, TZThread& session)
{
    try {
        TSessionTransaction transaction(&session);
        for (const ServiceRow& step :
             QueryRows(&session,
                       QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (OV_PROCESS = :P) AND (STEP_DESCR = :D) AND "
                                      "(FINISHED = 0)"),
                       {key(agent.GetVar(QStringLiteral("__ov_process"), 0)), description})) {
            RowWrite row;
            finishedNow(row, session)
                .Set(QStringLiteral("COMM"), QStringLiteral("<canceled>"))
                .Set(QStringLiteral("CANCELED"), QStringLiteral("1"));
            row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step.value("OV_STEP"));
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        LogError(e);
    }
}

// Deletes a step and corrects the counts of its ancestors. CLD_TOT is lowered only in the direct
// parent, CHILD_COUNT all along the chain: with step 7 under 5 under 2, step 5 loses one from both
// and step 2 one from CHILD_COUNT. BpmFinishStep reads CLD_TOT, so without this the parent would
// wait for a child that is gone.
void DeleteActivity(TZThread& session, const QString& stepText, const QString& parentText)
{
    TSessionTransaction transaction(&session);
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STEP WHERE (OV_STEP = :S)"), {key(stepText)});
    // A chain of parents read from rows: each key once and bounded, so a circle ends.
    const QStringList ancestors =
        WalkParentChain(key(parentText.trimmed()), [&](const QString& step) {
            const QList<ServiceRow> rows =
                QueryRows(&session, QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
            return rows.isEmpty() ? QString() : key(rows.first().value("OV_STEP_PARENT").trimmed());
        }).keys;
    for (qsizetype i = 0; i < ancestors.size(); ++i)
        ExecuteStatement(&session,
                         i == 0 ? QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = NZ(CHILD_COUNT, 0) - 1, CLD_TOT = "
                                                 "NZ(CLD_TOT, 0) - 1 WHERE (OV_STEP = :S)")
                                : QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = NZ(CHILD_COUNT, 0) - 1 WHERE "
                                                 "(OV_STEP = :S)"),
                         {ancestors[i]});
    transaction.Commit();
}

// The outcome is stored as PRIORITY and the reminder as STEP_INFO. Nothing is checked or shortened
// here; stepStatus does both before it calls.
void SetStepStatus(TZThread& session, const QString& step, int outcome, const QString& reminder)
{
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET STEP_INFO = :I, PRIORITY = :P WHERE (OV_STEP = :S)"),
                     {reminder, QString::number(outcome), key(step)});
}

namespace {

TZThread& sessionOf(const TActionCall& call)
{
    return ActionSession(call);
}

// A request from the network changes the steps of a process only for its owner or an
// administrator; the hosting instance's own calls are the application's code.
void requireProcessOwner(const TActionCall& call, const QString& process)
{
    if (!call.identity || call.identity->isAdmin)
        return;
    TZThread& session = sessionOf(call);
    QString owner = QueryValue(&session, QStringLiteral("SELECT USER_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                               {key(process)})
                        .trimmed();
    // A process without a stored owner falls back to the agent's own __owner; if that is empty
    // too, the request is refused.
    if (owner.isEmpty())
        owner = call.agent.GetVar(QStringLiteral("__owner"), 0).trimmed();
    if (owner.isEmpty() || owner.compare(call.identity->userName, Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Only the owner of the process or an administrator may %1").arg(call.action));
}

void requireAgentProcessOwner(const TActionCall& call)
{
    requireProcessOwner(call, call.agent.GetVar(QStringLiteral("__ov_process"), 0));
}

// Handles finish_step, where parameter 1 is the step. The owner check lies inside the try, so a
// refusal reaches the caller as an error reply, like the other failures caught there.
CommandReply finishStep(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    try {
        requireProcessOwner(call,
                            QueryValue(&session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"),
                                       {key(call.parameters[1])}));
        // Who finished it is the request's user, whatever name the request gives.
        const QString user = call.identity ? call.identity->userName : call.parameters[4];
        TSessionTransaction transaction(&session);
        // The activation number passed here becomes the step's S2, by which StepBack finds it
        // again. If open children refuse the step, nothing has been written, so the commit has
        // nothing to keep.
        const bool done = BpmFinishStep(session, call.parameters[1],
                                        call.agent.GetVar(QStringLiteral("__ov_curr_step"), 0), user, reply.get());
        AddCommandString(*reply, done ? QStringLiteral("ok") : QStringLiteral("error"));
        transaction.Commit();
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("FinishStep ERROR ") + ExceptionMessage(e));
        reply = std::make_shared<TCommand>(NewCommand(0));
        AddCommandString(*reply, QStringLiteral("error"));
        AddCommandString(*reply, ExceptionMessage(e));
    }
    return reply;
}

// The longest reminder a step keeps, as the step status dialog cuts it.
constexpr int kMaxStepReminder = 90;

// Handles step_status: parameter 0 is the step, 1 the outcome, 2 the reminder. Besides
// administrators and the process owner, the step's assignee may set it. Refusals are returned as
// replies, not raised.
CommandReply stepStatus(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QString step = key(call.parameters[0]);
    bool numeric = false;
    const int outcome = call.parameters[1].trimmed().toInt(&numeric);
    if (!numeric)
        return ActionErrorReply(QStringLiteral("The outcome of a step is a whole number"));
    if (call.identity && !call.identity->isAdmin && !IsStepAssignee(session, step, call.identity->userName)) {
        const QString process =
            QueryValue(&session, QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
        const QString owner =
            QueryValue(&session, QStringLiteral("SELECT USER_OWNER FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                       {key(process)})
                .trimmed();
        // Unlike in requireProcessOwner, no agent variable stands in for a missing owner.
        if (owner.isEmpty() || owner.compare(call.identity->userName, Qt::CaseInsensitive) != 0)
            return ActionErrorReply(
                QStringLiteral("Only the step's assignee, the owner of its process or an administrator may set its "
                               "status"));
    }
    SetStepStatus(session, step, outcome, call.parameters[2].left(kMaxStepReminder));
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    return reply;
}

const QString kStepCompletion = QStringLiteral("step completion");

}  // namespace

// Connects the handlers to their action names. step_status is registered as a server agent handler
// and the other five as assistant handlers, so each needs the matching call to be removed.
void RegisterStepCompletionActions()
{
    SubscribeAgentEnd(kStepCompletion, AgentSuccessfullEnd);
    RegisterServerAgentHandler(QStringLiteral("step_status"), stepStatus);
    RegisterAssistantHandler(QStringLiteral("finish_step"), finishStep);
    RegisterAssistantHandler(QStringLiteral("agent_cancel"), [](TActionCall& call) -> CommandReply {
        requireAgentProcessOwner(call);
        // The user written to the steps is the request's own; parameter 0 counts only for a call
        // without an identity.
        CancelProcedure(call.agent, call.identity ? call.identity->userName : call.parameters[0], sessionOf(call));
        return nullptr;
    });
    RegisterAssistantHandler(QStringLiteral("agent_end"), [](TActionCall& call) -> CommandReply {
        requireAgentProcessOwner(call);
        AgentSuccessfullEnd(call.agent, &sessionOf(call));
        return nullptr;
    });
    RegisterAssistantHandler(QStringLiteral("agent_step_back"), [](TActionCall& call) -> CommandReply {
        requireAgentProcessOwner(call);
        StepBack(call.agent, sessionOf(call));
        return nullptr;
    });
    RegisterAssistantHandler(QStringLiteral("branch_cancel"), [](TActionCall& call) -> CommandReply {
        // The step canceled and the agent whose branch it wakes may be of different
        // processes: the request must own both.
        requireAgentProcessOwner(call);
        requireProcessOwner(call, QueryValue(&sessionOf(call),
                                             QStringLiteral("SELECT OV_PROCESS FROM OV_STEP WHERE (OV_STEP = :S)"),
                                             {key(call.parameters[1])}));
        CancelBranch(call.agent, call.parameters, sessionOf(call));
        return nullptr;
    });
}

// Puts an empty handler in place of each one and empties the subscription under the same name. The
// list repeats the assistant actions by hand, so one added above must be added here too.
void UnregisterStepCompletionActions()
{
    for (const char* action : {"finish_step", "agent_cancel", "agent_end", "agent_step_back", "branch_cancel"})
        RegisterAssistantHandler(QString::fromLatin1(action), {});
    RegisterServerAgentHandler(QStringLiteral("step_status"), {});
    SubscribeAgentEnd(kStepCompletion, {});
}

}  // namespace zentra
