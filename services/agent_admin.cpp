/*
 * Carries out administrative actions on agents, messages to logged-in users, and the follow-up of
 * step time limits. A handler takes a TActionCall, gets its session through sessionOf, reads its
 * parameters by position and returns a reply, or null when it has nothing to answer. Creating an
 * agent, deleting a prototype, toggling the scheduler and setting up follow-ups run in a
 * TSessionTransaction, so an exception before Commit undoes their table changes. The two follow-up
 * handlers answer null and report through a pop-up instead. RegisterAgentAdmin binds the handlers
 * to their action names, and UnregisterAgentAdmin goes through the same names.
 */
#include "services/agent_admin.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "comm/command_reply.h"
#include "core/context/appl_clock.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "messaging/client_messages.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/field.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"

#include <cmath>

#include <QDateTime>

namespace zentra {

namespace {

constexpr int kMaxMessageWaits = 10000;

// Handlers call this first: it refuses a call with no session or no Application behind it, so
// later code may dereference both.
TZThread& sessionOf(const TActionCall& call)
{
    if (!call.session || !call.session->Application)
        throw Exception(QStringLiteral("The action \"%1\" needs a session").arg(call.action));
    return *call.session;
}

// The position of a text is its meaning to the receiver, so an unused place must be passed as an
// empty string, not left out.
std::shared_ptr<TCommand> plainReply(const QStringList& texts)
{
    auto reply = std::make_shared<TCommand>(NewReplyCommand());
    for (const QString& text : texts)
        AddReplyString(*reply, text);
    return reply;
}

// Parses the text as a whole number and prints it again, so " 007 " becomes "7"; empty or
// non-numeric text throws before any SQL runs.
QString keyOf(const QString& text)
{
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a key").arg(text));
    return QString::number(key);
}

// The requesting user's computer gets the summary as a pop-up.
void popupToRequester(TActionCall& call, const QString& user, const QString& text)
{
    const QList<ServiceRow> rows =
        QueryRows(call.session, QStringLiteral("SELECT NUNAME, HOST FROM OV_USER WHERE (UNAME = :U)"), {user});
    // An unknown user or one without a HOST has no computer to show the pop-up on; the summary is
    // dropped without an error.
    if (rows.isEmpty() || rows.first().value("HOST").isEmpty())
        return;
    const QString login = rows.first().value("NUNAME").isEmpty() ? user : rows.first().value("NUNAME");
    QueueForUser(*call.session, login, QStringLiteral("show_popup"), {text}, call.caller);
}

// A time column's value as a fraction of a day: a stored date-time or a time text.
double timeOfDay(const db::Field& field)
{
    const QString text = field.asString().trimmed();
    // The last eight characters hold the time in a text such as "2024-01-05 13:30:00"; "13:30:00"
    // gives 0.5625.
    const QTime time = QTime::fromString(text.right(8), Qt::ISODate);
    if (time.isValid())
        return daynum::fromTime(time);
    try {
        // Text that is no time is read as a day number, of which only the part after the whole day
        // counts: 45000.25 gives 0.25.
        const double value = field.asFloat();
        return value - std::floor(value);
    } catch (const std::exception&) {
        // A value that is neither a time nor a number counts as midnight, so one odd row does not
        // stop the whole follow-up.
        return 0;
    }
}

// The user name of the call's identity wins over parameter 0, so a caller with an identity cannot
// direct the pop-up to somebody else.
QString requester(const TActionCall& call)
{
    return call.identity ? call.identity->userName : call.parameters[0];
}

}  // namespace

CommandReply ServerCreateAgent(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QString name = call.parameters[0].trimmed();
    const QString id = call.parameters[1].trimmed();
    // The dot separates name and id in a full name, so a name containing one could not be split
    // again.
    if (name.isEmpty() || name.contains(u'.'))
        throw Exception(QStringLiteral("\"%1\" is not an agent name").arg(name));
    // Text that is not a number reads as 0 and so means no planner; 1 and above are all stored as
    // "1".
    const bool planner = call.parameters[7].trimmed().toInt() >= 1;
    const QString fullName = id.isEmpty() ? name : name + u'.' + id;
    TSessionTransaction transaction(&session);
    // Name "Sales" with id "7" is stored as "Sales.7" in both AGENTNAME and FULLNAME. SERVER_AG
    // without an id gets AG_ID "1" but keeps its plain full name, which also keeps it out of the
    // prototypes that ServerFollowUpSetup selects by an empty AG_ID.
    ExecuteStatement(&session,
                     QStringLiteral("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTHOST, AGENTTYPE, "
                                    "PLANNER) VALUES (:A, :F, :N, :I, :H, :T, :P)"),
                     {fullName, fullName, name, id.isEmpty() && name == u"SERVER_AG" ? QStringLiteral("1") : id,
                      call.parameters[2], call.parameters[5], planner ? QStringLiteral("1") : QStringLiteral("0")});
    if (name != u"SERVER_AG") {
        TAgent* agent = CreateAgent(*session.Application, {0, name, id, true});
        // The type is set before the agent joins the running ones, so nobody finds it there
        // without its type.
        agent->SetTypeName(call.parameters[5]);
        AddRunningAgent(agent, session);
    }
    transaction.Commit();
    return id.isEmpty() ? plainReply({QString(), QString(), name}) : plainReply({id, QString(), fullName});
}

// Removes rows only; a running agent object is not touched here. The name is matched exactly,
// without trimming, and a name that matches nothing is still answered "ok".
CommandReply ServerDeleteAgentPrototype(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QString name = call.parameters[0];
    TSessionTransaction transaction(&session);
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_AGENT WHERE (AGENTNAME = :N)"), {name});
    // Variables are stored under name, dot and id; a prototype's id is empty, so "Sales" has its
    // rows under "Sales.".
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STATUS WHERE (ANAME = :N)"), {name + u'.'});
    transaction.Commit();
    return plainReply({QStringLiteral("ok")});
}

CommandReply ServerDeleteActiveAgent(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    // Its rows stay; the object goes once no request or activation holds it.
    UnloadAgent(LeaseAgent(call.parameters[1], call.parameters[2], session), session);
    return plainReply({QStringLiteral("ok")});
}

// A toggle, not a command with a direction: the new state depends on the stored one, so calling it
// twice restores the first state.
CommandReply ServerStartStopScheduler(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QString key = keyOf(call.parameters[0]);
    TSessionTransaction transaction(&session);
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT AG_NAME, STARTED FROM OV_AGENT WHERE (OV_AGENT = :K)"), {key});
    if (rows.isEmpty())
        throw Exception(QStringLiteral("There is no agent %1").arg(key));
    const QString started = rows.first().value("STARTED").trimmed();
    // Both an empty STARTED and "0" mean stopped; any other text counts as running.
    const bool running = !started.isEmpty() && started != u"0";
    ExecuteStatement(&session, QStringLiteral("UPDATE OV_AGENT SET STARTED = :S WHERE (OV_AGENT = :K)"),
                     {running ? QStringLiteral("0") : QStringLiteral("1"), key});
    if (!running)
        LogTrace(QStringLiteral("start_stop_scheduler: %1 runs on the scheduler's ticks once the agent engine "
                                "compiles its code")
                     .arg(rows.first().value("AG_NAME")));
    transaction.Commit();
    return plainReply({QStringLiteral("ok")});
}

// Goes to every logged-in user with a NUNAME, the requester included. Rows without one are
// skipped, as there is no login to queue the message for; popupToRequester falls back to UNAME in
// that case.
CommandReply ServerTerminateUsers(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    for (const ServiceRow& row :
         QueryRows(&session, QStringLiteral("SELECT NUNAME, UNAME FROM OV_USER WHERE (USTATUS = 'Logged In')")))
        if (!row.value("NUNAME").isEmpty())
            QueueForUser(session, row.value("NUNAME"), QStringLiteral("terminate"),
                         {row.value("NUNAME"), row.value("UNAME")}, call.caller);
    return nullptr;
}

CommandReply ServerUnitlMessage(TActionCall& call)
{
    // Agents note their waits in process; from the network only an administrator may, and
    // the server agent keeps a bounded number of them.
    if (call.identity && !call.identity->isAdmin)
        throw Exception(QStringLiteral("Only agents and administrators note a wait for a message"));
    TZThread& session = sessionOf(call);
    TAgent& server = call.agent;
    // Waits are numbered from 1 and element 0 of untilmessagecount holds how many there are: a
    // count of 7 makes this wait number 8. A count that is not a number reads as 0.
    const int n = server.GetVar(QStringLiteral("untilmessagecount"), 0).toInt() + 1;
    // Checked before anything is written: a count of 9999 still admits wait 10000, the next one is
    // refused.
    if (n > kMaxMessageWaits)
        throw Exception(QStringLiteral("The server agent already keeps %1 waits for messages").arg(kMaxMessageWaits));
    server.SetVar(QStringLiteral("untilmessageagent"), n, &session, call.parameters[0]);
    server.SetVar(QStringLiteral("untilmessagemsg"), n, &session, call.parameters[1]);
    // The count is raised last, so whoever reads up to it finds both the agent and the message of
    // each wait.
    server.SetVar(QStringLiteral("untilmessagecount"), 0, &session, QString::number(n));
    return nullptr;
}

// Adds only what is missing, so a repeated run with no new steps changes nothing and reports that
// there are no new jobs.
CommandReply ServerFollowUpSetup(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    bool added = false;
    TSessionTransaction transaction(&session);
    for (const ServiceRow& prototype : QueryRows(
             &session, QStringLiteral("SELECT AGENTNAME FROM OV_AGENT WHERE ((AG_ID IS NULL) OR (AG_ID = ''))"))) {
        // Goes from the agents bearing the prototype's name through their processes to the steps;
        // GROUP BY leaves each description once, however many processes ran it.
        const QList<ServiceRow> steps = QueryRows(
            &session,
            QStringLiteral("SELECT OV_AGENT.AG_NAME, OV_STEP.STEP_DESCR FROM OV_AGENT INNER JOIN (OV_PROCESS INNER "
                           "JOIN OV_STEP ON OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS) ON OV_AGENT.AG_ID = "
                           "OV_PROCESS.AGENT_ID WHERE (OV_AGENT.AG_NAME = :N) GROUP BY OV_AGENT.AG_NAME, "
                           "OV_STEP.STEP_DESCR"),
            {prototype.value("AGENTNAME")});
        for (const ServiceRow& step : steps) {
            const QString agent = step.value("AG_NAME");
            QString followUp =
                QueryValue(&session, QStringLiteral("SELECT OV_FOLLOWUP FROM OV_FOLLOWUP WHERE (ANAME = :N)"), {agent});
            if (followUp.isEmpty() || followUp == u"0") {
                ExecuteStatement(&session, QStringLiteral("INSERT INTO OV_FOLLOWUP (ANAME, ADESCR) VALUES (:N, :D)"),
                                 {agent, agent});
                // Must directly follow the insert, since another insert on this session would
                // change the last key; the jobs below refer to it.
                followUp = LastInsertedKey(&session);
            }
            // Jobs are looked up by description alone, so a description shared by two agents has
            // one job, under the agent handled first.
            const QString job =
                QueryValue(&session, QStringLiteral("SELECT OV_FOLLOWUP_JOB FROM OV_FOLLOWUP_JOB WHERE (JNAME = :J)"),
                           {step.value("STEP_DESCR")});
            if (job.isEmpty() || job == u"0") {
                ExecuteStatement(&session,
                                 QStringLiteral("INSERT INTO OV_FOLLOWUP_JOB (JNAME, OV_FOLLOWUP) VALUES (:J, :F)"),
                                 {step.value("STEP_DESCR"), followUp});
                // Set for a new job only; a new OV_FOLLOWUP row alone leaves no time limit to
                // define.
                added = true;
            }
        }
    }
    const QString text = TranslateText(&session, QStringLiteral("Follow Up Setup")) + QStringLiteral("\r\n")
                         + TranslateText(&session, added ? QStringLiteral("Define time limits for jobs!")
                                                         : QStringLiteral("No new jobs to define time limits!"));
    popupToRequester(call, requester(call), text);
    transaction.Commit();
    return nullptr;
}

// Works in two passes: the open steps are read and the overdue ones collected, then FTIME is
// written once the query's scope has ended, so OV_STEP is not updated while it is being read.
CommandReply ServerFollowUpResults(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const double now = daynum::fromDateTime(ApplicationNow());
    bool delayed = false;
    QList<std::pair<QString, double>> overdue;
    {
        // Dates and times are read as day numbers, whatever text the dialect stores.
        TZQuery steps(&session);
        steps.SQL = QStringList{QStringLiteral("SELECT OV_STEP, TIMELIMIT, ASSIGNED_AT_DATE, ASSIGNED_AT_TIME FROM "
                                               "OV_STEP WHERE (FINISHED = 0) AND (ISTEP = 0) AND (TIMELIMIT > 0)")};
        steps.Activate(true);
        // A failed opening shows in IsOpen; without this check it would pass for "no delayed
        // jobs".
        if (!steps.IsOpen())
            throw Exception(steps.LastError);
        for (steps.First(); !steps.Eof(); steps.Next()) {
            const db::Field& date = steps.Field(2);
            const db::Field& time = steps.Field(3);
            // Rounding down drops a time stored along with the date, which would otherwise be
            // added twice. A missing date gives 0 and is excluded by the day > 0 test below.
            const double day = date.isNull() ? 0 : std::floor(date.asFloat());
            const double assigned = day + (time.isNull() ? 0 : timeOfDay(time));
            const double limit = steps.Field(1).asFloat();
            // All in days: assigned on day 45000 at 12:00 is 45000.5; at 45003.75 the elapsed time
            // is 3.25, so a limit of 3 is overdue and a limit of 4 is not.
            const double elapsed = now - assigned;
            if (day > 0 && limit > 0 && limit <= elapsed)
                overdue.append({steps.Field(0).asString(), elapsed});
        }
    }
    for (const auto& [step, elapsed] : overdue) {
        // Fifteen digits keep the fraction of the day; the default of six would shorten 1234.5678
        // to 1234.57.
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_STEP SET FTIME = :T WHERE (OV_STEP = :S)"),
                         {QString::number(elapsed, 'g', 15), step});
        delayed = true;
    }
    const QString text = TranslateText(&session, QStringLiteral("Follow Up Results")) + QStringLiteral("\r\n\r\n")
                         + TranslateText(&session, delayed ? QStringLiteral("There are delayed jobs!")
                                                           : QStringLiteral("There are no delayed jobs!"));
    popupToRequester(call, requester(call), text);
    return nullptr;
}

void RegisterAgentAdmin()
{
    RegisterServerAgentHandler(QStringLiteral("create_agent"), ServerCreateAgent);
    RegisterServerAgentHandler(QStringLiteral("delete_agent_prototype"), ServerDeleteAgentPrototype);
    RegisterServerAgentHandler(QStringLiteral("delete_active_agent"), ServerDeleteActiveAgent);
    RegisterServerAgentHandler(QStringLiteral("start_stop_scheduler"), ServerStartStopScheduler);
    RegisterServerAgentHandler(QStringLiteral("terminate_users"), ServerTerminateUsers);
    RegisterServerAgentHandler(QStringLiteral("untilmessage"), ServerUnitlMessage);
    RegisterServerAgentHandler(QStringLiteral("followup_setup"), ServerFollowUpSetup);
    RegisterServerAgentHandler(QStringLiteral("followup_results"), ServerFollowUpResults);
}

void UnregisterAgentAdmin()
{
    // Names here must match those in RegisterAgentAdmin; one missing from this list would keep its
    // handler.
    for (const char* action : {"create_agent", "delete_agent_prototype", "delete_active_agent", "start_stop_scheduler",
                               "terminate_users", "untilmessage", "followup_setup", "followup_results"})
        RegisterServerAgentHandler(QString::fromLatin1(action), {});
}

}  // namespace zentra
