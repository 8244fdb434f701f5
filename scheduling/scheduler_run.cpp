/*
 * Carries out the server's periodic work by walking a table of steps, with a transaction around
 * each step that does not manage its own. The steps pick their work from the database by
 * conditions on its rows, and several write a row or flag that takes the finished work out of the
 * next selection, which is what keeps a repeated tick from doing it twice. An exception a step
 * lets out ends that step alone, so a loop inside a step must catch what should not stop its
 * remaining items. The run is reached through a slot that the registration at the end fills.
 */
#include "scheduling/scheduler_run.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/source_procedure.h"
#include "agents/workflow_sql.h"
#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_fetch.h"
#include "mail/mail_send.h"
#include "mail/scheduled_mail.h"
#include "messaging/inbound_messages.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/format/format_settings.h"
#include "scheduling/scheduling_ports.h"
#include "script/engine.h"
#include "script/format_bridge.h"
#include "script/procedure.h"
#include "services/expert_services.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/agent_activation.h"
#include "workflow/metrics.h"

#include <optional>

namespace zentra {

namespace {

// A deadline warning is due this many days before the process's planned finish.
constexpr int kWarningDays = 5;

// Logs nothing unless a scheduling port with a memory counter is installed. Step errors go to the
// log directly and do not depend on it.
void trace(const QString& label)
{
    if (auto* ports = ProcessPort<SchedulingPorts>(); ports && ports->MemoryCounterText)
        LogTrace(label + ports->MemoryCounterText());
}

// What SelectFrom gives: the first value, or "<error>" when the statement fails.
QString selectFrom(TZThread& session, const QString& sql, const QStringList& values)
{
    // The exception stops here, so a failed lookup does not raise out of the calling step and undo
    // the rows it has already written.
    try {
        return QueryValue(&session, sql, values);
    } catch (const std::exception&) {
        return QStringLiteral("<error>");
    }
}

// The order of this table is the order of the run. An entry without the third value is wrapped in
// the run's transaction; the lambdas only fit functions with other parameters to the common
// signature.
const SchedulerStep kSteps[] = {
    {"CheckDuePopups", CheckDuePopups},
    {"WarnStepDeadlines", WarnStepDeadlines},
    {"RenewPeriodicDocuments", RenewPeriodicDocuments},
    // Each planner and event step woken is an activation with a transaction of its own.
    {"WakePlannerAgents", WakePlannerAgents, true},
    {"RunEventSteps", RunEventSteps, true},
    {"RecalculateMetrics", [](TZThread& session, const QString&) { RecalculateMetrics(session); }},
    {"OpenMetricTargetPeriods", [](TZThread& session, const QString&) { OpenMetricTargetPeriods(session); }},
    {"PollInboundSmses", PollInboundSmses, true},
    {"PollResponseFiles", PollResponseFiles, true},
    // The day's scheduled mail and what a failed send left waiting go first, then the fetch.
    {"SendScheduledMails", [](TZThread& session, const QString&) { SendScheduledMails(session); }, true},
    {"SendMail", [](TZThread& session, const QString&) { RetryMailOutbox(session); }, true},
    // Every account's mail of the last two days; each message is stored in a transaction of its own.
    {"GetMail",
     [](TZThread& session, const QString&) { ServerGetMail(QString(), QStringLiteral("LAST2DAYS"), session); }, true},
};

}  // namespace

// The span points into the static table, so it stays valid and nothing is copied.
std::span<const SchedulerStep> SchedulerSteps()
{
    return kSteps;
}

void ServerRunScheduler(TZThread& session, const QString& caller)
{
    ServerRunScheduler(session, caller, kSteps);
}

void ServerRunScheduler(TZThread& session, const QString& caller, std::span<const SchedulerStep> steps)
{
    trace(QStringLiteral("ServerRunScheduler 1 memdif="));
    // A session without an application is treated like a client instance: unread items are checked
    // if the port offers it, and no step runs.
    if (!session.Application || !session.Application->HostedHere) {
        if (auto* ports = ProcessPort<SchedulingPorts>(); ports && ports->CheckForUnreadItems)
            ports->CheckForUnreadItems(session);
        trace(QStringLiteral("ServerRunScheduler 13 end mem="));
        return;
    }
    trace(QStringLiteral("ServerRunScheduler 2 mem="));
    // Labels 1 and 2 are used above, so the first step is traced as 3, the second as 4 and so on.
    int label = 3;
    for (const SchedulerStep& step : steps) {
        trace(QStringLiteral("ServerRunScheduler %1 mem=").arg(label++));
        // Made anew for each step, so one step's rollback cannot reach the rows an earlier step
        // committed. It stays empty for steps that open their own.
        std::optional<TSessionTransaction> transaction;
        if (!step.ownTransactions)
            transaction.emplace(&session);
        try {
            step.run(session, caller);
            // The commit is inside the try, so a commit that raises is also rolled back and
            // logged, and the loop goes on.
            if (transaction)
                transaction->Commit();
        } catch (const std::exception& e) {
            if (transaction)
                transaction->Rollback();
            LogTrace(QStringLiteral(" ERROR ServerRunScheduler %1: %2")
                         .arg(QString::fromLatin1(step.name), ExceptionMessage(e)));
            LogError(e);
        }
    }
    trace(QStringLiteral("ServerRunScheduler 13 end mem="));
}

void CheckDuePopups(TZThread&, const QString&)
{
    // Nothing is pushed from the tick: each client's unread-items check counts its own
    // unacknowledged popups. The step stays so the tick keeps its order and trace labels.
}

// Writes one popup for each open step of an open process that has none yet. The left join keeps
// only steps whose key appears in no popup's RECCREATOR; the insert below puts it there, so the
// next tick passes the step over.
void WarnStepDeadlines(TZThread& session, const QString&)
{
    const double today = WorkflowToday();
    // The date bound only drops old deadlines. With today as day 100, a finish on day 95 or later
    // is taken, however far ahead, and one on day 94 is not.
    const QList<ServiceRow> steps = QueryRows(
        &session,
        QStringLiteral(
            "SELECT OV_STEP.UNAME, OV_STEP.RNAME, OV_PROCESS.TO_FINISH_AT_DATE, OV_STEP.COMM, OV_STEP.OV_STEP "
            "FROM (OV_PROCESS INNER JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS) "
            "LEFT JOIN OV_POPUPINFO ON OV_STEP.OV_STEP = OV_POPUPINFO.RECCREATOR "
            "WHERE ((OV_PROCESS.TO_FINISH_AT_DATE >= %1) AND (OV_PROCESS.FINISHED = 0) AND "
            "(OV_STEP.FINISHED = 0) AND (OV_POPUPINFO.RECCREATOR IS NULL))")
            .arg(DateLiteral(session, today - kWarningDays)));
    for (const ServiceRow& step : steps) {
        // A step may name a user, a position or both; a name that is empty is not looked up and
        // leaves its column's text empty.
        const QString user = step.value("UNAME").isEmpty()
                                 ? QString()
                                 : selectFrom(session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"),
                                              {step.value("UNAME")});
        const QString position =
            step.value("RNAME").isEmpty()
                ? QString()
                : selectFrom(session, QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :P)"),
                             {step.value("RNAME")});
        const double finish = StoredDayNumber(step.value("TO_FINISH_AT_DATE"), QString());
        // The Greek text reads: the process, the step's COMM, a blank line, then that it is due to
        // be delivered on the finish date.
        const QString message = TranslateText(&session, QStringLiteral("Η διαδικασια")) + u' ' + step.value("COMM")
                                + QStringLiteral("\r\n\r\n")
                                + TranslateText(&session, QStringLiteral("προκειται να παραδοθει στις ")
                                                              + DateToStrApp(finish, AppFormatSettings()));
        // The row may be written long before it is due: a finish on day 120 gives a delivery date
        // of day 115, whatever day the tick runs. That date goes in as an SQL literal, the other
        // columns as values.
        RowWrite()
            .Set(QStringLiteral("CREAT_REASON"), QStringLiteral("FINISH_WARN_FOR_OV_PROCESS"))
            .Set(QStringLiteral("TBLCREATOR"), QStringLiteral("OV_STEP"))
            .Set(QStringLiteral("RECCREATOR"), step.value("OV_STEP"))
            .Set(QStringLiteral("PMESSAGE"), message)
            .Literal(QStringLiteral("DELIV_DATETIME"), DateLiteral(session, finish - kWarningDays))
            .Set(QStringLiteral("ACK_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("REP_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("DELIV_FLAG"), QStringLiteral("0"))
            .Set(QStringLiteral("PREV_POPUPINFO"), QStringLiteral("0"))
            .Set(QStringLiteral("OV_USER"), user)
            .Set(QStringLiteral("OV_POS"), position)
            .Insert(session, QStringLiteral("OV_POPUPINFO"));
    }
}

// Replaces each valid document whose period has run out by a new row dated today, copies its
// permissions to the new row and marks the old one invalid. All of it shares the run's
// transaction, so an exception that leaves this function undoes the renewals of every document in
// this tick.
void RenewPeriodicDocuments(TZThread& session, const QString&)
{
    const double today = WorkflowToday();
    const QList<ServiceRow> documents =
        QueryRows(&session, QStringLiteral("SELECT * FROM OV_ISO_DOC WHERE (UPDATE_MONTHS > 0) AND (IS_VALID = '1')"));
    // With FDATE on day 1000 and UPDATE_MONTHS 30, the sum is 1030: the document is still skipped
    // on day 1030 and is renewed from day 1031 on.
    for (const ServiceRow& doc : documents) {
        // The period counts days, not calendar months.
        if (StoredDayNumber(doc.value("FDATE"), QString()) + NumberOf(doc.value("UPDATE_MONTHS")) >= today)
            continue;
        RowWrite copy;
        for (const char* column : {"DCODE", "DNAME", "APRO_DEP1", "APRO_DEP2", "APRO_DEP3", "APRO_DEP1_FLAG",
                                   "APRO_DEP2_FLAG", "APRO_DEP3_FLAG"})
            copy.Set(QString::fromLatin1(column), doc.value(QString::fromLatin1(column)));
        copy.Set(QStringLiteral("IS_VALID"), QStringLiteral("1"))
            .Literal(QStringLiteral("FDATE"), DateLiteral(session, today))
            .Insert(session, QStringLiteral("OV_ISO_DOC"));
        // Read before the permission rows are inserted, because their inserts would make another
        // key the last one.
        const QString renewed = LastInsertedKey(&session);
        const QString old = QString::number(WholeNumberOf(doc.value("OV_ISO_DOC")));
        // Each permission is copied under the new key; the old document keeps its own rows.
        for (const ServiceRow& permission :
             QueryRows(&session, QStringLiteral("SELECT * FROM OV_ISO_DOC_PERM WHERE (OV_ISO_DOC = :D)"), {old})) {
            RowWrite row;
            row.Set(QStringLiteral("OV_ISO_DOC"), renewed);
            for (const char* column : {"OV_POS", "OV_USER", "ISEDITOR", "ISOWNER", "ISVIEWER"})
                row.Set(QString::fromLatin1(column), permission.value(QString::fromLatin1(column)));
            row.Insert(session, QStringLiteral("OV_ISO_DOC_PERM"));
        }
        // This takes the old row out of the selection above. Without it the same document would be
        // renewed again on the next tick.
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_ISO_DOC SET IS_VALID = '0' WHERE (OV_ISO_DOC = :D)"),
                         {old});
        // The renewal agent's start is the application's business: one that is missing
        // or fails is logged, and the renewal stays.
        if (ScriptEngine* engine = AgentEngine()) {
            // Caught here because the run would otherwise roll back the whole step, renewals
            // included.
            try {
                engine->RunCommandText(
                    QStringLiteral("call bpm_startagent(\"RENEW_EXTERNAL_ISO_DOCUMENT\",%1)").arg(renewed), nullptr,
                    &session);
            } catch (const std::exception& e) {
                LogTrace(QStringLiteral("RenewPeriodicDocuments: the renewal agent of document %1 did not start: %2")
                             .arg(renewed, ExceptionMessage(e)));
            }
        }
    }
}

// Starts every planner agent that is marked as started, by calling RunScheduler on the server
// agent with the planner's name. Without an application or a server agent there is nothing to call
// and the step ends quietly.
void WakePlannerAgents(TZThread& session, const QString& caller)
{
    TAgent* server = session.Application ? session.Application->State<AgentDirectory>().ServerAgent : nullptr;
    if (!server)
        return;
    for (const ServiceRow& planner :
         QueryRows(&session, QStringLiteral("SELECT * FROM OV_AGENT WHERE (PLANNER = '1') AND (STARTED = '1')"))) {
        // The planner's name must sit at position 3, behind caller, an empty text and the mode.
        // The padding brings the list to the full parameter count, so the unused positions exist
        // as empty texts.
        QStringList parameters{caller, QString(), QStringLiteral("synch"), planner.value("AG_NAME")};
        while (parameters.size() < kActionParameterCount)
            parameters.append(QString());
        TActionCall call{*server, caller, QStringLiteral("RunScheduler"), parameters, nullptr, &session,
                         nullptr, nullptr};
        // There is no catch around the call: an exception leaves the loop, the run logs it, and
        // the planners after this one wait for the next tick.
        RunScheduler_Ov(call);
    }
}

// Tests each open step that waits for an event by running its agent's validation code, and
// continues the agent when the code's result is 1. A step that is not ready is left untouched, so
// it is tested again on the next tick.
void RunEventSteps(TZThread& session, const QString& caller)
{
    const QList<ServiceRow> steps = QueryRows(
        &session,
        QStringLiteral(
            "SELECT OV_PROCESS.AGENT_ID, OV_PROCESS.AGENT_NAME, OV_PROCESS.EXPRET_ACTV_FLAG, OV_STEP.STEP_ID, "
            "OV_STEP.PARAMS, OV_STEP.OV_STEP FROM OV_PROCESS INNER JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = "
            "OV_STEP.OV_PROCESS WHERE ((OV_STEP.EVENT_FLAG = '1') AND (OV_STEP.FINISHED = 0) AND "
            "(OV_PROCESS.FINISHED = 0))"));
    for (const ServiceRow& step : steps) {
        const QString name = step.value("AGENT_NAME");
        // With EXPRET_ACTV_FLAG at 1 the agent is asked for by name with an empty id; otherwise
        // the id stored with the process goes along.
        const QString id = step.value("EXPRET_ACTV_FLAG") == u"1" ? QString() : step.value("AGENT_ID");
        // Held through the validation and the wake-up: a request may unload it meanwhile.
        const AgentLease agent = LeaseAgent(name, id, session);
        // No lease means the agent cannot be run now; the step stays open and the loop moves on.
        if (!agent)
            continue;
        const int stepId = static_cast<int>(WholeNumberOf(step.value("STEP_ID")));
        LogTrace(
            QStringLiteral("COORDINATOR EVENT (%1.%2) step_id = %3").arg(name, step.value("AGENT_ID")).arg(stepId));
        // PARAMS holds the step's values in one text. A#$%B becomes __params(1,1) = A and
        // __params(1,2) = B; positions 3 to 10 are set to empty texts, and values past the tenth
        // are not passed.
        const QStringList items = step.value("PARAMS").split(QStringLiteral("#$%"));
        // The code is the agent's __validation_code entry at the step's own STEP_ID, and __params
        // is set on the procedure through the callback.
        auto procedure = RunSourceProcedure(agent->GetVar(QStringLiteral("__validation_code"), stepId), session,
                                            agent.get(), [&items](TProcedure& p) {
                                                for (int i = 1; i <= 10; ++i)
                                                    p.SetVar(QStringLiteral("__params"), items.value(i - 1), 1, i);
                                            });
        // Any result other than exactly 1, an empty one included, counts as not ready yet.
        if (ProcedureValue(*procedure, QStringLiteral("result")) != u"1")
            continue;
        // The agent is continued as if a user had ended the step, with the step's key and the
        // session's user name. The action's spelling is part of the message and must match what
        // the receiver expects.
        const CommandReply reply = ContinueExecution(
            *agent, caller,
            {QStringLiteral("userstependded"), step.value("OV_STEP"), QString(), QString(), session.UserName}, session);
        Q_UNUSED(reply);
    }
}

void RegisterSchedulerRunService()
{
    // The call's caller is passed on when it has one. An empty caller is replaced by the session's
    // key, provided the call carries a session. The null return means the action gives no reply.
    RegisterSchedulerRun([](TActionCall& call) -> CommandReply {
        ServerRunScheduler(ActionSession(call),
                           call.caller.isEmpty() && call.session ? call.session->SessionKey : call.caller);
        return nullptr;
    });
}

void UnregisterSchedulerRunService()
{
    // A null function empties the slot, so the lambda registered above is no longer held there.
    RegisterSchedulerRun(nullptr);
}

}  // namespace zentra
