/*
 * Answers script lookups about process steps and jobs, and maintains two tables: the OV_STATUS0
 * snapshot and the agent link in OV_PROCESS. RegisterProcessRecordCommands is the entry from
 * scripts; its handlers unpack the arguments, fill gaps from the agent at hand and pass the call's
 * session to the functions above it. Comment and step-deletion commands change nothing here but
 * are handed on to the senders in workflow/process_records.h. Record lookups turn a failed query
 * into an empty answer, whereas the snapshot and the repair let errors reach the caller.
 */
#include "workflow/process_lookups.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "workflow/process_records.h"

namespace zentra {

namespace {

// Divides the parts of an AVO text; AgentStepId takes the third part as the element index.
const QString kItemSeparator = QStringLiteral("#@!");
const QString kLineEnd = QStringLiteral("#@!!@#");

// A text with LIKE's wildcards and the escape character marked, for "ESCAPE '!'".
QString likeLiteral(const QString& text)
{
    // The escape character has to be escaped as well, or a "!" in a name would swallow the
    // character after it: "50%_a!" becomes "50!%!_a!!".
    QString escaped;
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_' || c == u'[')
            escaped += u'!';
        escaped += c;
    }
    return escaped;
}

// A key as the number SQL gets; empty for anything but a whole number.
QString keyOrEmpty(const QString& text)
{
    bool ok = false;
    // Going through a number drops blanks and leading zeros: " 042 " gives "42" and "12a" gives an
    // empty text. Zero and negative numbers pass.
    const qlonglong key = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(key) : QString();
}

QString firstValue(TZThread& session, const QString& sql, const QStringList& values)
{
    // The error ends here as a trace line, so a script cannot tell a failed query from one that
    // found nothing.
    try {
        return QueryValue(&session, sql, values);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("bpm_getrecid: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString activityValue(ScriptAgent* agent, const QString& name)
{
    // Stays empty when there is no agent, which JobRecordId then treats as a key not given.
    QString value;
    if (agent)
        agent->GetVar(name, value, 0);
    return value;
}

}  // namespace

QString AgentStepId(TZThread& session, const QString& agentName, const QString& description)
{
    // The underscores of "__step_descr" are escaped too, since LIKE would otherwise accept any
    // character in their place. The description is compared as a whole, without wildcards.
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT AVO FROM OV_STATUS WHERE (AVO LIKE :P ESCAPE '!') AND (VVAL = :D)"),
                  {likeLiteral(agentName) + u'%' + likeLiteral(QStringLiteral("__step_descr")) + u'%', description});
    // Sections count from 0, so 2 is the third part: "A#@!B#@!7" gives "7".
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("AVO")).section(kItemSeparator, 2, 2);
}

// Tries the narrowest search its keys allow, in a fixed order: agent, then step, then process.
// Each branch returns its own result, so a search that finds nothing does not fall through to a
// wider one.
QString JobRecordId(TZThread& session, const JobRecordQuery& query)
{
    const QString jobNo = keyOrEmpty(query.jobNo);
    if (jobNo.isEmpty())
        return {};
    if (!query.agentId.trimmed().isEmpty()) {
        const QString step = keyOrEmpty(query.step);
        // An agent's query needs its step; the process key is not used in its place.
        if (step.isEmpty())
            return {};
        // The join up to OV_PROCESS confines the search to the agent's own process: a step
        // belonging to another agent's process finds nothing, even when its number is right.
        return firstValue(session,
                          QStringLiteral("SELECT OV_JOB.REC_ID FROM OV_JOB, OV_STEP, OV_PROCESS WHERE (OV_JOB.OV_STEP "
                                         "= OV_STEP.OV_STEP) AND (OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS) AND "
                                         "(OV_JOB.JOB_NO = :J) AND (OV_PROCESS.AGENT_ID = :A) AND (OV_STEP.OV_STEP = "
                                         ":S)"),
                          {jobNo, query.agentId.trimmed(), step});
    }
    if (const QString step = keyOrEmpty(query.step); !step.isEmpty())
        return firstValue(session,
                          QStringLiteral("SELECT OV_JOB.REC_ID FROM OV_JOB WHERE (OV_JOB.OV_STEP = :S) AND "
                                         "(OV_JOB.JOB_NO = :J)"),
                          {step, jobNo});
    // Reached only when the step is not a whole number. With step "" and process "12", the job
    // number is searched over all steps of process 12.
    const QString process = keyOrEmpty(query.process);
    if (process.isEmpty())
        return {};
    return firstValue(session,
                      QStringLiteral("SELECT OV_JOB.REC_ID FROM OV_JOB, OV_STEP WHERE (OV_JOB.OV_STEP = "
                                     "OV_STEP.OV_STEP) AND (OV_JOB.JOB_NO = :J) AND (OV_STEP.OV_PROCESS = :P)"),
                      {jobNo, process});
}

void SnapshotAgentVariables(TZThread& session)
{
    TSessionTransaction transaction(&session);
    // Shares the transaction with the inserts, so a failure midway brings the former snapshot back
    // instead of leaving a partial one.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_STATUS0"));
    for (const ServiceRow& agent : QueryRows(&session, QStringLiteral("SELECT ANAME FROM OV_STATUS GROUP BY ANAME"))) {
        const QString name = agent.value(QStringLiteral("ANAME"));
        QStringList lines;
        for (const ServiceRow& row :
             QueryRows(&session, QStringLiteral("SELECT AVO, VVAL FROM OV_STATUS WHERE (ANAME = :A)"), {name}))
            lines << row.value(QStringLiteral("AVO")) + kLineEnd + row.value(QStringLiteral("VVAL")) + kLineEnd;
        // One row holds all of an agent's variables. An AVO of "A#@!B#@!0" with value 5 becomes
        // the line "A#@!B#@!0#@!!@#5#@!!@#", and lines are joined by a line break.
        ExecuteStatement(&session, QStringLiteral("INSERT INTO OV_STATUS0 (VVAL, ANAME) VALUES (:V, :A)"),
                         {lines.join(u'\n'), name});
    }
    transaction.Commit();
}

int CheckForProcessAgents(TZThread& session)
{
    int linked = 0;
    // Row by row, without one transaction: a row that fails leaves the others repaired.
    for (const ServiceRow& process : QueryRows(
             &session,
             QStringLiteral("SELECT OV_PROCESS, AGENT_NAME, AGENT_ID FROM OV_PROCESS WHERE (OV_AGENT Is Null)"))) {
        const QString name = process.value(QStringLiteral("AGENT_NAME"));
        const QString id = process.value(QStringLiteral("AGENT_ID")).trimmed();
        // A process without an agent id needs the IS NULL form, because in SQL a comparison with
        // "=" never matches a NULL column.
        QString agent =
            id.isEmpty()
                ? QueryValue(&session,
                             QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (AG_NAME = :N) AND (AG_ID IS NULL)"),
                             {name})
                : QueryValue(&session,
                             QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (AG_NAME = :N) AND (AG_ID = :I)"),
                             {name, id});
        // The second try matches on the name alone and puts no condition on AG_ID.
        if (agent.isEmpty())
            agent = QueryValue(&session, QStringLiteral("SELECT OV_AGENT FROM OV_AGENT WHERE (AG_NAME = :N)"), {name});
        if (agent.isEmpty()) {
            // Nothing to link: the column stays empty, as the repair found it.
            continue;
        }
        ExecuteStatement(&session, QStringLiteral("UPDATE OV_PROCESS SET OV_AGENT = :A WHERE (OV_PROCESS = :P)"),
                         {agent, process.value(QStringLiteral("OV_PROCESS"))});
        ++linked;
    }
    return linked;
}

void RegisterProcessRecordCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    engine.commands().add(QStringLiteral("bpm_clientchangescomments"), Takes(Handle, Text), [](CommandCall& call) {
        bool isNumber = false;
        // Scripts pass a form as the number of its address. It is only compared through LiveForm
        // and never dereferenced here, so a stale or invented number ends the command quietly.
        const quintptr reference = call.args.at(0).toULongLong(&isNumber);
        // The activity form's script runs with the activity agent attached; a handle that
        // names no live form changes nothing.
        if (!isNumber || !LiveForm(reinterpret_cast<const void*>(reference)) || !call.procedure)
            return;
        // The agent attached to the procedure comes first; the calling agent is asked only when
        // none is attached.
        ScriptAgent* agent = call.procedure->stepAgent();
        if (!agent)
            agent = CallingAgent(call.procedure);
        if (agent)
            SendProcessComment(*agent, call.args.at(1), CallSession(call));
    });
    engine.commands().add(QStringLiteral("DeleteWorks"), Takes(Text, Text), [](CommandCall& call) {
        SendDeleteStep(call.args.at(0), call.args.at(1), CallSession(call));
    });
    engine.commands().add(QStringLiteral("Status_to_status0"), Takes(),
                          [](CommandCall& call) { SnapshotAgentVariables(CallSession(call)); });
    engine.commands().add(QStringLiteral("CheckForProcessAgents"), Takes(),
                          [](CommandCall& call) { CheckForProcessAgents(CallSession(call)); });
    engine.functions().add(QStringLiteral("bpm_getagentstep_id"), Takes(Text, Text).Returns(Text),
                           [](FunctionCall& call) {
                               call.typeCode = 1;
                               call.result = AgentStepId(CallSession(call), call.args.at(0), call.args.at(1));
                           });
    engine.functions().add(
        QStringLiteral("bpm_getrecid"), Takes(Text, Text, Text).Returns(Text), [](FunctionCall& call) {
            call.typeCode = 1;
            JobRecordQuery query{call.args.at(0), call.args.at(1), call.args.at(2), {}};
            // Setting agentId sends JobRecordId into its agent branch, where the process argument
            // plays no part and an empty step yields an empty answer.
            if (const TAgent* agent = CallingAgent(call.procedure)) {
                // The process agent's own code: its jobs are found within its process.
                query.agentId = agent->Id;
            } else {
                // An activity window's script: what is not given comes from its agent.
                ScriptAgent* activity = call.procedure ? call.procedure->stepAgent() : nullptr;
                // Only blank arguments are filled, so a value given by the script wins over the
                // agent's. A call with job "3" and two blanks takes OV_STEP and OV_PROCESS from
                // the activity, and a usable step then decides the search.
                for (auto [field, name] : {std::pair{&query.jobNo, "JOB_NO"}, std::pair{&query.step, "OV_STEP"},
                                           std::pair{&query.process, "OV_PROCESS"}})
                    if (field->trimmed().isEmpty())
                        *field = activityValue(activity, QString::fromLatin1(name));
            }
            call.result = JobRecordId(CallSession(call), query);
        });
}

}  // namespace zentra
