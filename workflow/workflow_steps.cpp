/*
 * Turns the attributes a script has left in an agent's variables into a row of OV_STEP, with its
 * information items, its place in the step tree and the message to whoever must do the job.
 * Setters such as SetStepInfo fill the variables first; CreateStep then consumes them, fills gaps
 * from the process, the follow-up job and the activity catalogue, and writes within one
 * transaction. The agent's variables are the shared state, so setters must run before the step
 * they describe. RunStepService stands apart: it writes no step itself but runs an activity's
 * stored code in a fresh procedure, finding it through the same ActivityIndex that numbers the
 * steps.
 */
#include "workflow/workflow_steps.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/workflow_sql.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_calls.h"
#include "workflow/process_documents.h"

#include <cmath>

namespace zentra {

namespace {

// Reads a pending attribute and clears it.
QString take(TAgent& agent, TZThread& session, const QString& name)
{
    // The value sits at index 0, where single attributes are kept; lists such as "__step_info" use
    // indexes from 1. Clearing it keeps the next step from inheriting it, and an attribute that is
    // already empty causes no write.
    const QString value = agent.GetVar(name, 0);
    if (!value.isEmpty())
        agent.SetVar(name, 0, &session, QString());
    return value;
}

// A key counts as absent when it is blank or "0", with surrounding spaces ignored, because an
// unset process or parent is stored either way.
bool emptyKey(const QString& key)
{
    return key.trimmed().isEmpty() || key.trimmed() == u"0";
}

// Always writes ten fields, each followed by the separator, so a reader can rely on positions. The
// list ("a", "b") gives "a#$%b#$%" and then eight bare separators; an eleventh parameter would be
// dropped.
QString joinedParameters(const QStringList& parameters)
{
    QString text;
    for (int i = 0; i < 10; ++i)
        text += parameters.value(i) + QStringLiteral("#$%");
    return text;
}

// Writes the items SetStepInfo collected as rows that point at the step, so the step's key must
// already be known.
void writeStepInfo(TAgent& agent, TZThread& session, const QString& step)
{
    const qint64 count = WholeNumberOf(agent.GetVar(QStringLiteral("__step_info_count"), 0));
    for (qint64 i = 1; i <= count; ++i) {
        // The order of the four lines is the contract with SetStepInfo: type, table name, record
        // id, text. Missing lines become empty strings, as value() does not fail past the end.
        const QStringList item =
            agent.GetVar(QStringLiteral("__step_info"), static_cast<int>(i)).split(QStringLiteral("\r\n"));
        RowWrite row;
        row.Set(QStringLiteral("OV_STEP"), step)
            .Set(QStringLiteral("INFOTYPE"), item.value(0))
            .Set(QStringLiteral("TNAME"), item.value(1))
            .Set(QStringLiteral("RID"), item.value(2))
            .Set(QStringLiteral("SINFO"), item.value(3));
        row.Insert(session, QStringLiteral("OV_STEP_INFO"));
    }
    // Resetting the count is enough to drop the items: their old texts stay in the variables, but
    // the loop above reads no further than the count, and later items overwrite them from index 1.
    if (count > 0)
        agent.SetVar(QStringLiteral("__step_info_count"), 0, &session, QString());
}

// Places a step below its parent by a path code. If parent 12 has no code yet, it becomes a root
// with SCODE "12" and level 0; its child 57 then gets "12-57" and level 1, and a child 60 of that
// one gets "12-57-60" and level 2. An absent parent leaves the step unlinked, while a key without
// a row raises.
void linkStepToParent(TZThread& session, const QString& step, const QString& parentText)
{
    if (emptyKey(parentText))
        return;
    const QString parent = QString::number(WholeNumberOf(parentText));
    auto read = [&] {
        const QList<ServiceRow> rows = QueryRows(
            &session, QStringLiteral("SELECT OV_PROJECT, SCODE, SLEVEL FROM OV_STEP WHERE (OV_STEP = :P)"), {parent});
        if (rows.isEmpty())
            throw Exception(QStringLiteral("There is no parent step %1").arg(parent));
        return rows.first();
    };
    ServiceRow p = read();
    if (p.value("SCODE").trimmed().isEmpty()) {
        ExecuteStatement(
            &session, QStringLiteral("UPDATE OV_STEP SET SCODE = :C, SLEVEL = 0, CHILD_COUNT = 0 WHERE (OV_STEP = :P)"),
            {parent, parent});
        // Read again so that the child's code and level below build on the values just written,
        // not on the blank ones.
        p = read();
    }
    // The child also takes over the parent's project, and its own child count starts at zero.
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_STEP SET SCODE = :C, OV_PROJECT = :J, SLEVEL = :L, CHILD_COUNT = 0 "
                                    "WHERE (OV_STEP = :S)"),
                     {p.value("SCODE") + u'-' + step, p.value("OV_PROJECT"),
                      QString::number(WholeNumberOf(p.value("SLEVEL")) + 1), step});
    // NZ turns a null counter into 0; without it, adding 1 to null would leave null.
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = NZ(CHILD_COUNT, 0) + 1, CLD_TOT = NZ(CLD_TOT, 0) "
                                    "+ 1 WHERE (OV_STEP = :P)"),
                     {parent});
}

// Tells the assignee's job list, or the job lists of the position's users, about the job.
void notifyAssignee(TAgent& agent, TZThread& session, const QString& user, const QString& position, const QString& step)
{
    // Both flags are taken before the branch, so they are used up even when the job has neither
    // user nor position and nobody is told. A named user takes precedence over the position.
    const QString openAtOnce = take(agent, session, QStringLiteral("__step_openatonce"));
    const QString noBrowser = take(agent, session, QStringLiteral("__step_openatonce_no_browser"));
    if (!user.isEmpty())
        RefreshUserJobs(session, user, QStringLiteral("A new task has been assigned to you!"), openAtOnce, noBrowser,
                        step);
    else if (!position.isEmpty())
        RefreshRoleJobs(session, position,
                        QStringLiteral("A new task has been assigned to you %s according your position as ") + position,
                        openAtOnce, noBrowser);
}

}  // namespace

int ActivityIndex(const TAgent& agent, const QString& code)
{
    const qint64 count = WholeNumberOf(agent.GetVar(QStringLiteral("__step_count"), 0));
    // The first match wins when a code occurs twice, and the comparison is case-sensitive. The
    // upper bound keeps a wrongly large count from turning the search into an endless scan.
    for (qint64 i = 1; i <= count && i < 100000; ++i)
        if (agent.GetVar(QStringLiteral("__step_code"), static_cast<int>(i)) == code)
            return static_cast<int>(i);
    return 0;
}

// Works in a fixed order: take the pending attributes, fill the missing ones, build the row, write
// it, then do what needs its key. The three kinds share one row layout; jobs add priority,
// monitoring and child totals, while information steps get no start time, parent or waiting.
QString CreateStep(TAgent& agent, TProcedure& creator, TZThread& session, const StepRequest& request)
{
    const bool job = request.kind == StepKind::Job;
    const bool info = request.kind == StepKind::Info;
    TSessionTransaction transaction(&session);
    const int activity = ActivityIndex(agent, request.code);
    const QString process = agent.GetVar(QStringLiteral("__ov_process"), 0);
    // Without a process the key is "0", which is both stored in the step and used in the lookups
    // for default values below.
    const QString processKey = emptyKey(process) ? QStringLiteral("0") : QString::number(WholeNumberOf(process));

    QString comment = take(agent, session, QStringLiteral("__step_comment"));
    const QString rgroup = take(agent, session, QStringLiteral("__step_rgroup"));
    const QString contact = take(agent, session, QStringLiteral("__step_contact"));
    QString business = take(agent, session, QStringLiteral("__step_business"));
    const QString good = take(agent, session, QStringLiteral("__step_good"));
    QString activityText = take(agent, session, QStringLiteral("__step_activity"));
    const QString timeLimitText = take(agent, session, QStringLiteral("__step_timelimit"));
    const QString finalDate = take(agent, session, QStringLiteral("__step_finaldate"));
    const QString toFinishDate = take(agent, session, QStringLiteral("__step_tofindate"));
    // An information step leaves these two pending, so a parent or a prepared step key set earlier
    // still reaches the next job or event.
    QString stepParent = info ? QString() : take(agent, session, QStringLiteral("__step_step_parent_id"));
    QString existing = info ? QString() : take(agent, session, QStringLiteral("__ov_step_sp"));
    QString monitor, stay, onAppendTable, onAppendRecord, dayOff, priority;
    // These attributes are taken for jobs alone; an event or information step created in between
    // does not use them up.
    if (job) {
        monitor = take(agent, session, QStringLiteral("__step_monitorflag"));
        stay = take(agent, session, QStringLiteral("__step_stayflag"));
        onAppendTable = take(agent, session, QStringLiteral("__step_onappend_table"));
        onAppendRecord = take(agent, session, QStringLiteral("__step_onappend_rec"));
        dayOff = take(agent, session, QStringLiteral("__step_dayoff"));
        priority = agent.GetVar(QStringLiteral("__step_step_priority"), 0);
        // Priority goes back to "0" rather than to empty, unlike the attributes cleared by take.
        agent.SetVar(QStringLiteral("__step_step_priority"), 0, &session, QStringLiteral("0"));
    }

    if (comment.isEmpty())
        comment =
            QueryValue(&session, QStringLiteral("SELECT COMM FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {processKey});
    // Cut after the default is filled in, so a comment inherited from the process is held to 79
    // characters too.
    comment.truncate(79);
    if (emptyKey(business))
        business = QueryValue(&session, QStringLiteral("SELECT OV_BUSINESS FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                              {processKey});
    if (activityText.isEmpty())
        activityText = request.code;
    double timeLimit = NumberOf(timeLimitText);
    // A limit of zero counts as not given; the follow-up job with this agent's name and activity
    // code then supplies it.
    if (timeLimit == 0)
        timeLimit = NumberOf(QueryValue(&session,
                                        QStringLiteral("SELECT OV_FOLLOWUP_JOB.JLIMIT FROM OV_FOLLOWUP INNER JOIN "
                                                       "OV_FOLLOWUP_JOB ON OV_FOLLOWUP.OV_FOLLOWUP = "
                                                       "OV_FOLLOWUP_JOB.OV_FOLLOWUP WHERE (OV_FOLLOWUP.ANAME = :N) AND "
                                                       "(OV_FOLLOWUP_JOB.JNAME = :J)"),
                                        {agent.Name, request.code}));
    QString position = request.position;
    QString activityKey;
    {
        const QList<ServiceRow> rows = QueryRows(
            &session,
            QStringLiteral("SELECT OV_ACTIVITY.OV_ACTIVITY, OV_POS.POS_D FROM OV_ACTIVITY LEFT JOIN OV_POS ON "
                           "OV_ACTIVITY.AUX_POS = OV_POS.OV_POS WHERE (ATITLE = :C) AND (APROC = :N)"),
            {request.code, agent.Name});
        if (!rows.isEmpty()) {
            activityKey = rows.first().value("OV_ACTIVITY");
            // A position from the activity catalogue overrides the one the caller asked for.
            // Events are left out, since their row carries no position.
            if (!rows.first().value("POS_D").isEmpty() && request.kind != StepKind::Event)
                position = rows.first().value("POS_D");
        }
    }
    // The process's own parent step applies when the script named none, so steps of a subordinate
    // process hang below that step.
    if (!info && emptyKey(stepParent))
        stepParent = QueryValue(
            &session, QStringLiteral("SELECT OV_STEP_PARENT FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {processKey});
    const double today = WorkflowToday();
    const double time = WorkflowTimeOfDay();
    // An event is recorded under the session's user, whatever user the request names.
    const QString user = request.kind == StepKind::Event ? session.UserName : request.user;

    RowWrite row;
    row.Set(QStringLiteral("OV_PROCESS"), processKey)
        .Set(QStringLiteral("OV_ACTIVITY"), activityKey)
        .Set(QStringLiteral("STEP_DESCR"), request.code)
        .Set(QStringLiteral("STEP_CODE"), request.code.left(30))
        .Set(QStringLiteral("UNAME"), user)
        .Set(QStringLiteral("RNAME"), request.kind == StepKind::Event ? QString() : position)
        .Set(QStringLiteral("SPLIT_ID"), QString())
        .Set(QStringLiteral("STEP_ID"), QString::number(activity))
        .Set(QStringLiteral("BRANCH_ID"), QString::number(creator.currentBranch()))
        .Set(QStringLiteral("COMM"), comment)
        .Set(QStringLiteral("ACTIVITY"), activityText)
        .Set(QStringLiteral("TIMELIMIT"), NumberText(timeLimit))
        .Set(QStringLiteral("WARNINGS"), QStringLiteral("0"))
        .Set(QStringLiteral("STEP_MODE"), !info && request.wait ? QStringLiteral("1") : QStringLiteral("0"))
        .Set(QStringLiteral("PARAMS"), joinedParameters(request.parameters))
        .Set(QStringLiteral("S1"), info ? QString() : agent.GetVar(QStringLiteral("__ov_curr_step"), 0))
        .Set(QStringLiteral("OV_RESOURCE_GROUP"), rgroup)
        .Set(QStringLiteral("OV_BUSINESS"), business)
        .Set(QStringLiteral("OV_GOOD"), good)
        .Set(QStringLiteral("OV_CONTACT"), contact)
        .Set(QStringLiteral("ISTEP"), info ? QStringLiteral("1") : QStringLiteral("0"))
        .Set(QStringLiteral("EVENT_FLAG"), request.kind == StepKind::Event ? QStringLiteral("1") : QStringLiteral("0"));
    if (!toFinishDate.isEmpty())
        row.Set(QStringLiteral("TO_FINISH_AT_DATE"), toFinishDate);
    if (!info) {
        // Days are the whole part and the time of day the fraction, so an offset may carry into
        // the next day: 18:00 is 0.75, and with an offset of 0.5 the sum ends in 1.25, which is
        // 06:00 on the following day.
        const double start = today + time + (job ? NumberOf(request.startOffsetDays) : 0);
        row.Literal(QStringLiteral("TOSTART_AT_DATE"), DateLiteral(session, std::floor(start)))
            .Literal(QStringLiteral("TOSTART_AT_TIME"), TimeLiteral(session, start - std::floor(start)))
            .Set(QStringLiteral("OV_STEP_PARENT"), emptyKey(stepParent) ? QString() : stepParent);
    }
    if (job) {
        row.Set(QStringLiteral("PRIORITY"), QString::number(WholeNumberOf(priority)))
            .Set(QStringLiteral("CLD_TOT"), QStringLiteral("0"))
            .Set(QStringLiteral("CLD_FIN"), QStringLiteral("0"))
            .Set(QStringLiteral("MONIT_FLAG"), monitor)
            .Set(QStringLiteral("STAYING"), stay)
            .Set(QStringLiteral("PDAY"), QString::number(WholeNumberOf(dayOff)));
    }
    bool appended = false;
    // A job tied to an appended record is stored as already finished, with the logged entry time
    // as its duration. Both table and record must be given; otherwise the job is an ordinary open
    // one. A missing log row raises before anything is written to OV_STEP.
    if (job && !onAppendTable.isEmpty() && !onAppendRecord.isEmpty()) {
        const QList<ServiceRow> log = QueryRows(
            &session,
            QStringLiteral("SELECT DURATION_MIN FROM OV_DATAUPDATE_LOG WHERE (REC_NAME = :T) AND (REC_ID = :R) AND "
                           "(UMODE = 'append')"),
            {onAppendTable, onAppendRecord});
        if (log.isEmpty())
            throw Exception(QStringLiteral("Problem in bpm_onappend command!"));
        const double minutes = NumberOf(log.first().value("DURATION_MIN"));
        // Minutes become a fraction of a day: 90 minutes are 0.0625, so a record finished at 10:00
        // has 08:30 as its assigned time.
        const double assigned = today + time - minutes / 60.0 / 24.0;
        row.Literal(QStringLiteral("ASSIGNED_AT_DATE"), DateLiteral(session, today))
            .Literal(QStringLiteral("ASSIGNED_AT_TIME"), TimeLiteral(session, assigned - std::floor(assigned)))
            .Set(QStringLiteral("FINISHED"), QStringLiteral("1"))
            .Literal(QStringLiteral("FINISHED_AT_DATE"), DateLiteral(session, today))
            .Literal(QStringLiteral("FINISHED_AT_TIME"), TimeLiteral(session, time))
            .Set(QStringLiteral("FTIME"), NumberText(minutes / 60.0 / 24.0))
            .Set(QStringLiteral("APPEND_FLAG"), QStringLiteral("1"));
        appended = true;
    } else {
        // An open step can still carry a date in FINISHED_AT_DATE, taken from "__step_finaldate";
        // FINISHED is what tells it from a completed one.
        row.Literal(QStringLiteral("ASSIGNED_AT_DATE"), DateLiteral(session, today))
            .Literal(QStringLiteral("ASSIGNED_AT_TIME"), TimeLiteral(session, time))
            .Set(QStringLiteral("FINISHED"), QStringLiteral("0"))
            .Set(QStringLiteral("FINISHED_AT_DATE"), finalDate);
    }
    QString step;
    // A step key prepared in "__ov_step_sp" is filled in place instead of adding a second row, so
    // the returned key stays the prepared one.
    if (!existing.isEmpty() && !info) {
        step = QString::number(WholeNumberOf(existing));
        row.Update(session, QStringLiteral("OV_STEP"), QStringLiteral("OV_STEP"), step);
    } else {
        row.Insert(session, QStringLiteral("OV_STEP"));
        // Must be read right after the insert: writeStepInfo inserts rows of its own, and the last
        // key could then belong to one of them.
        step = LastInsertedKey(&session);
    }
    writeStepInfo(agent, session, step);
    if (!info)
        linkStepToParent(session, step, stepParent);
    // A job stored as finished needs no message, as there is nothing left for the assignee to do.
    if (job && !appended)
        notifyAssignee(agent, session, user, position, step);
    if (job)
        UpdateProcessDocumentPositions(session, processKey);
    // The waiting flag is honoured for jobs and events; an information step never holds the
    // branch, matching the STEP_MODE of "0" in its row.
    if (!info && request.wait)
        creator.WaitInCurrentBranch();
    transaction.Commit();
    return step;
}

// An unknown service, or the lack of an engine, ends the call quietly. The code is compiled and
// run in a local procedure, which leaves the caller's compiled source alone.
void RunStepService(TAgent& agent, TZThread& session, const QString& service, const QStringList& parameters)
{
    const int activity = ActivityIndex(agent, service);
    ScriptEngine* engine = AgentEngine();
    if (activity == 0 || !engine)
        return;
    LogTrace(QStringLiteral("SERVICE NAME (%1) step_id = %2").arg(agent.FullName()).arg(activity));
    try {
        TProcedure p(*engine);
        p.SetSource(agent.GetVar(QStringLiteral("__validation_code"), activity).split(QStringLiteral("\r\n")));
        p.Compile(&session);
        // All ten slots are set, so the code finds an empty text for a parameter that was not
        // passed. Slots count from 1: the first parameter is at 1, the tenth at 10.
        for (int i = 0; i < 10; ++i)
            p.SetVar(QStringLiteral("__params"), parameters.value(i), 1, i + 1);
        // The agent is attached before the run, since the code executes on its behalf.
        p.SetStepAgent(&agent);
        p.ExecLine(&session);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("bpm_service %1: %2").arg(service, ExceptionMessage(e)));
    }
}

// Appends one item; the count is raised after the text is stored, and writeStepInfo later splits
// the text on the same line break. A line break inside one of the four texts would shift the
// fields after it.
void SetStepInfo(TAgent& agent, TZThread* session, const QStringList& fourTexts)
{
    const qint64 n = WholeNumberOf(agent.GetVar(QStringLiteral("__step_info_count"), 0)) + 1;
    agent.SetVar(QStringLiteral("__step_info"), static_cast<int>(n), session, fourTexts.join(QStringLiteral("\r\n")));
    agent.SetVar(QStringLiteral("__step_info_count"), 0, session, QString::number(n));
}

}  // namespace zentra
