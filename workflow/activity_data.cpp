/*
 * Two server actions and their registration. One gathers the data of a workflow step from the
 * database and from the agent's variables into a flat reply, then switches the user's job tracking
 * to that step. The other collects record keys with a SELECT and raises the end-of-updates event
 * on a private copy of the table, record by record. Both take their session from the call through
 * sessionOf, which throws when there is none.
 */
#include "workflow/activity_data.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/db/connection.h"
#include "platform/db/sqlite_driver.h"
#include "remote/query_services_rules.h"
#include "storage/query/service_queries.h"
#include "storage/query/zquery.h"
#include "storage/schema/schema_model.h"
#include "storage/schema/schema_table_rows.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_dialect.h"
#include "storage/tables/ztable.h"
#include "workflow/job_tracking.h"

namespace zentra {

namespace {

TZThread& sessionOf(const TActionCall& call)
{
    if (!call.session || !call.session->Application)
        throw Exception(QStringLiteral("The action \"%1\" needs a session").arg(call.action));
    return *call.session;
}

// Parses and prints the number again, so " 0042 " becomes "42"; text that is no whole number
// throws before a query runs.
QString keyOf(const QString& text)
{
    bool ok = false;
    const qlonglong key = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("\"%1\" is not a step").arg(text));
    return QString::number(key);
}

// The leading "1" makes an entry four strings long; a reader steps through the reply in fours
// after its four header strings.
void entry(TCommand& reply, const QString& name, const QString& index, const QString& value)
{
    for (const QString& text : {QStringLiteral("1"), name, index, value})
        AddCommandString(reply, text);
}

}  // namespace

// Reads parameters by index up to 7, and index 8 when the call carries no identity, so the list
// must be that long. The order of the entries follows the order of the queries, and job tracking
// changes last, after the reply is filled.
CommandReply GetUserActivityData(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QStringList& p = call.parameters;
    const QString step = keyOf(p[3]);
    // Text that is no number becomes step number 0 here, unlike the step key, which throws.
    const QString index = QString::number(p[4].trimmed().toInt());
    // A known identity overrides the user named in the request, so tracking is booked on the
    // person who is logged in.
    const QString user = call.identity ? call.identity->userName : p[8];
    TSessionTransaction transaction(&session);
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    for (const QString& text :
         {QStringLiteral("return_info"), call.caller, QStringLiteral("UserActivity"), QStringLiteral("10000")})
        AddCommandString(*reply, text);

    const QList<ServiceRow> jobs =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_JOB.REC_ID, OV_JOB.JOB_NO, OV_JOB.OV_JOB, OV_STEP.OV_PROCESS FROM OV_JOB, "
                                 "OV_STEP WHERE (OV_STEP.OV_STEP = OV_JOB.OV_STEP) AND (OV_STEP.OV_STEP = :S) "
                                 "ORDER BY OV_JOB.JOB_NO"),
                  {step});
    entry(*reply, QStringLiteral("RecCount"), QStringLiteral("0"), QString::number(jobs.size()));
    for (int n = 0; n < jobs.size(); ++n) {
        // The rows all join the same step, so the first one's process holds for the rest. A step
        // without jobs sends RecCount "0" and no OV_PROCESS entry.
        if (n == 0)
            entry(*reply, QStringLiteral("OV_PROCESS"), QStringLiteral("0"), jobs[n].value("OV_PROCESS"));
        // Job entries count from 1; index 0 is used for values of the step as a whole.
        const QString at = QString::number(n + 1);
        entry(*reply, QStringLiteral("RecId"), at, jobs[n].value("REC_ID"));
        entry(*reply, QStringLiteral("JobNo"), at, jobs[n].value("JOB_NO"));
        entry(*reply, QStringLiteral("OV_JOB"), at, jobs[n].value("OV_JOB"));
    }

    // For a missing step value(0) gives an empty row: the entries below go out empty and no
    // tracking starts.
    const ServiceRow stepRow = QueryRows(&session,
                                         QStringLiteral("SELECT PARAMS, MONIT_FLAG, FINISHED, OV_PROCESS, ACTIVITY, "
                                                        "OV_ACTIVITY FROM OV_STEP WHERE (OV_STEP = :S)"),
                                         {step})
                                   .value(0);
    // "a#$%b" gives __params 1 = "a" and 2 = "b"; 3 to 10 are sent empty, and an eleventh part
    // would be dropped.
    const QStringList params = stepRow.value("PARAMS").split(QStringLiteral("#$%"));
    for (int n = 1; n <= 10; ++n)
        entry(*reply, QStringLiteral("__params"), QString::number(n), params.value(n - 1));
    entry(*reply, QStringLiteral("OV_ACTIVITY"), QStringLiteral("0"), stepRow.value("OV_ACTIVITY"));

    // The test for a non-empty note depends on the SQL flavour; an unset flavour is treated like
    // Access.
    const QString notNull = session.SqlFlavour == dialect::MsAccess || session.SqlFlavour.isEmpty()
                                ? QStringLiteral("(OV_STEP.UCOMM) <> ''")
                                : QStringLiteral("(OV_STEP.UCOMM) NOT LIKE ''");
    entry(*reply, QStringLiteral("notes_flag"), QStringLiteral("0"),
          QueryValue(&session,
                     QStringLiteral("SELECT COUNT(OV_STEP.OV_STEP) AS COV_STEP FROM OV_PROCESS INNER JOIN OV_STEP ON "
                                    "OV_PROCESS.OV_PROCESS = OV_STEP.OV_PROCESS WHERE ((")
                         + notNull
                         + QStringLiteral(" AND (OV_STEP.UCOMM IS NOT NULL)) AND (OV_PROCESS.OV_PROCESS = :P))"),
                     {stepRow.value("OV_PROCESS")}));
    // Without a position the answer is "0" and the query is skipped.
    entry(*reply, QStringLiteral("count_pos"), QStringLiteral("0"),
          p[7].isEmpty() ? QStringLiteral("0")
                         : QueryValue(&session,
                                      QStringLiteral("SELECT COUNT(OV_POS.POS_D) FROM OV_POS INNER JOIN OV_ORGAN ON "
                                                     "OV_POS.OV_POS = OV_ORGAN.OV_POS WHERE (OV_POS.POS_D = :R)"),
                                      {p[7]}));

    // Read while held: a request may unload the instance meanwhile.
    AgentLease agent = LeaseAgent(p[5], p[6], session);
    // Remembers that no agent matched name and id together, before the second lookup by name
    // alone. EXPERT_FLAG is therefore "1" even when that lookup finds nothing either.
    const bool byNameOnly = !agent;
    if (!agent)
        agent = LeaseAgent(p[5], QString(), session);
    entry(*reply, QStringLiteral("EXPERT_FLAG"), QStringLiteral("0"),
          byNameOnly ? QStringLiteral("1") : QStringLiteral("0"));
    // Without an agent these entries are left out of the reply, not sent empty.
    if (agent) {
        const int at = index.toInt();
        entry(*reply, QStringLiteral("BU_FLAG"), QStringLiteral("0"), agent->BuFlag);
        entry(*reply, QStringLiteral("__step_agform"), index, agent->GetVar(QStringLiteral("__step_agform"), at));
        entry(*reply, QStringLiteral("__validation_code"), index,
              agent->GetVar(QStringLiteral("__validation_code"), at));
        // An unset or non-numeric count becomes 0, so the loop below adds nothing.
        const int jobCount = agent->GetVar(QStringLiteral("__job_count"), at).trimmed().toInt();
        entry(*reply, QStringLiteral("__job_count"), index, QString::number(jobCount));
        // The job number is part of the variable's name and the step number is its element: job 2
        // of step 3 is __production_code2 at index 3.
        for (int n = 1; n <= jobCount; ++n) {
            const QString suffix = QString::number(n);
            entry(*reply, QStringLiteral("__production_code") + suffix, index,
                  agent->GetVar(QStringLiteral("__production_code") + suffix, at));
            entry(*reply, QStringLiteral("__btn_caps") + suffix, index,
                  agent->GetVar(QStringLiteral("__btn_caps") + suffix, at));
        }
        entry(*reply, QStringLiteral("__parent_agent_id"), QStringLiteral("0"),
              agent->GetVar(QStringLiteral("__parent_agent_id"), 0));
    }

    // Closing comes before starting, otherwise the record just started for this user would be open
    // when the close runs.
    CloseUserJobTracking(call.caller, user, &session);
    if (stepRow.value("MONIT_FLAG") == u"1" && stepRow.value("FINISHED") != u"1")
        StartUserJobTracking(session, step, stepRow.value("OV_PROCESS"), stepRow.value("ACTIVITY"), user);
    transaction.Commit();
    return reply;
}

// Runs in two phases: the SELECT is read to its end into a list of keys, then the events are
// raised, so triggers that change the table do not disturb the reading. It returns no reply, and
// refusals are thrown.
CommandReply ServerUpdateRecords(TActionCall& call)
{
    TZThread& session = sessionOf(call);
    const QString tableName = call.parameters[0];
    const QString statement = call.parameters[1];
    // A call without an identity skips the role check and the statement rules, but still has to
    // pass the SELECT test below.
    if (call.identity) {
        if (!call.identity->isAdmin && !call.identity->isDeveloper)
            throw Exception(QStringLiteral("Only developers re-run the record triggers"));
        const bool sqlite = session.Connection && dynamic_cast<db::SqliteDriver*>(&session.Connection->driver());
        if (const QString refusal = NetworkStatementRefusal(statement, *call.identity, sqlite); !refusal.isEmpty())
            throw Exception(refusal);
    }
    // The blank after the word is part of the test: "  select X" passes, while "SELECT" followed
    // by a line break is refused.
    if (!statement.trimmed().startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive))
        throw Exception(QStringLiteral("update_records runs a SELECT only"));
    TRdb* schema = session.Application->Schema.get();
    const TSTable* entry = schema ? schema->FindTable(tableName) : nullptr;
    // An unknown table, or one without a key field, ends the action quietly.
    if (!entry || !entry->keyField)
        return nullptr;

    QStringList keys;
    {
        // The scope lives in this block alone, so the rules for sent statements end before the
        // triggers below run their own.
        std::unique_ptr<NetworkStatementScope> rules;
        if (call.identity)
            rules = std::make_unique<NetworkStatementScope>(session, *call.identity, StatementOrigin::Sent);
        // The key is looked up under the field's upper-case name, so the SELECT has to return the
        // table's key column.
        for (const ServiceRow& row : QueryRows(&session, statement))
            keys << row.value(entry->keyField->name.toUpper());
    }
    // The events work on a table object of their own, which leaves the schema's shared entry and
    // its current record untouched.
    std::unique_ptr<TSessionTable> copy = NewTable(*schema, 0, &session);
    TSTable& t = copy->Entry();
    t.CopyDictionaryAttributes(*entry);
    copy->Table()->SetTableName(entry->name);
    rows::SetEventHooks(t, true);
    rows::Activate(t, true);
    for (const QString& key : keys) {
        // A key that cannot be found in the table is passed over without a log entry.
        if (!rows::SeekKey(t, key))
            continue;
        // One transaction per record limits a failure to that record: of keys 5, 6 and 7 with 6
        // failing, 5 and 7 stay committed.
        TSessionTransaction transaction(&session);
        try {
            // The marker and key are set before the event, so that its handlers find them in
            // place.
            copy->Table()->OperationMarker = QStringLiteral("edit");
            copy->Table()->LastKeyText = key;
            NotifyTableEvent(schema, table_event::EndUpdates, &t, &session);
            transaction.Commit();
        } catch (const std::exception& e) {
            transaction.Rollback();
            LogError(e);  // the other records are still processed
        }
    }
    copy->Table()->Activate(false);
    return nullptr;
}

void RegisterActivityData()
{
    RegisterServerAgentHandler(QStringLiteral("GetUserActivityData"), GetUserActivityData);
    RegisterServerAgentHandler(QStringLiteral("update_records"), ServerUpdateRecords);
}

// The names must match those in RegisterActivityData, since an empty handler is put in place by
// name.
void UnregisterActivityData()
{
    RegisterServerAgentHandler(QStringLiteral("GetUserActivityData"), {});
    RegisterServerAgentHandler(QStringLiteral("update_records"), {});
}

}  // namespace zentra
