/*
 * Writes the activities held in an agent's compiled variables to catalogue tables.
 * PublishActivities checks whether publishing is allowed, then for each activity writes its row,
 * its help and its step standard, and finally the agent's procedure row. The activity comes first
 * because the help row refers to its key. Rows are looked up before writing, so a repeated run
 * updates them or leaves them alone. The script and help texts are built from the variables
 * without touching the database.
 */
#include "workflow/activity_publishing.h"

#include "agents/agent.h"
#include "agents/agent_ports.h"
#include "agents/workflow_sql.h"
#include "core/context/process_context.h"
#include "core/context/upgrade_running.h"
#include "storage/query/service_queries.h"

#include <QRegularExpression>

#include <algorithm>

namespace zentra {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// A stored block of code with its first and last lines replaced by the block's markers.
QStringList block(const QString& code, const QString& first, const QString& last)
{
    // CR LF is tried first, so that it counts as one break; otherwise it would split into two and
    // add empty lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = code.split(lineBreak);
    // Code of a single line has no body between a first and a last line, so the markers stand
    // alone.
    if (lines.size() < 2)
        return {first, last};
    // The old first and last lines are overwritten, not kept: "begin", "x = 1", "end" becomes the
    // first marker, "x = 1" and the last marker.
    lines.first() = first;
    lines.last() = last;
    return lines;
}

// Negative counts become 0, so the loops that use them do not run.
int whole(const QString& text)
{
    return static_cast<int>(std::max<qint64>(0, WholeNumberOf(text.trimmed())));
}

// Falls back to the object's own name when the variable is unset. The result is the agent's half
// of the lookup keys in the catalogue, so changing it makes later runs miss the rows already
// there.
QString agentNameOf(const TAgent& agent)
{
    const QString name = agent.GetVar(QStringLiteral("AgentName"), 0);
    return name.isEmpty() ? agent.Name : name;
}

void setSystemFlags(RowWrite& row)
{
    row.Set(QStringLiteral("SYSTEM_FLAG"), QStringLiteral("1"))
        .Set(QStringLiteral("PUBLISH_FLAG"), QStringLiteral("1"));
}

// The activity's OV_ACTIVITY key, its row written.
QString publishActivity(TZThread& session, const TAgent& agent, const QString& name, bool system, int index)
{
    const QString title = agent.GetVar(QStringLiteral("__step_descr"), index);
    RowWrite row;
    // These columns are written on insert and update alike, so changed code replaces the stored
    // script.
    row.Set(QStringLiteral("ASCRIPT"), PublishedActivityScript(agent, index))
        .Set(QStringLiteral("RNAME"), agent.GetVar(QStringLiteral("__step_rname"), index))
        .Set(QStringLiteral("ASTEP_ID"), QString::number(index));
    const QString found =
        QueryValue(&session, QStringLiteral("SELECT OV_ACTIVITY FROM OV_ACTIVITY WHERE (ATITLE = :T) AND (APROC = :N)"),
                   {title, name});
    // Title and agent name found the row, so they are not written again, and a system activity
    // keeps the ACODE it has.
    if (!found.isEmpty()) {
        if (system)
            setSystemFlags(row);
        row.Update(session, QStringLiteral("OV_ACTIVITY"), QStringLiteral("OV_ACTIVITY"), found);
        return found;
    }
    row.Set(QStringLiteral("ATITLE"), title).Set(QStringLiteral("APROC"), name);
    if (system) {
        // Counted before the insert: with 12 rows in the table the new code is "OV_13".
        const qint64 count =
            WholeNumberOf(QueryValue(&session, QStringLiteral("SELECT COUNT(OV_ACTIVITY) FROM OV_ACTIVITY")));
        row.Set(QStringLiteral("ACODE"), QStringLiteral("OV_%1").arg(count + 1));
        setSystemFlags(row);
    }
    row.Insert(session, QStringLiteral("OV_ACTIVITY"));
    // Must follow the insert directly, because another insert in between would change the key it
    // returns.
    return LastInsertedKey(&session);
}

// Links a help row to the activity's key. For agents that are not the system's it writes the link
// alone and leaves the text and code out.
void publishHelp(TZThread& session, const TAgent& agent, bool system, int index, const QString& activity)
{
    const QList<ServiceRow> rows =
        QueryRows(&session, QStringLiteral("SELECT OV_ACTIV_HELP, HTEXT FROM OV_ACTIV_HELP WHERE (OV_ACTIVITY = :K)"),
                  {activity});
    const QString key = rows.isEmpty() ? QString() : rows.first().value("OV_ACTIV_HELP");
    RowWrite row;
    row.Set(QStringLiteral("OV_ACTIVITY"), activity);
    // A key of "0" counts as no row, which leads to an insert.
    const bool found = !key.isEmpty() && key != u"0";
    if (system) {
        // A help text someone edited by hand stays.
        if (!found || rows.first().value("HTEXT").isEmpty())
            row.Set(QStringLiteral("HTEXT"), PublishedActivityHelp(agent, index));
        // This code is built from the activity's key, not from a row count as in publishActivity:
        // activity 57 gives "OV_57".
        row.Set(QStringLiteral("ACODE"), QStringLiteral("OV_") + activity);
        setSystemFlags(row);
    }
    if (found)
        row.Update(session, QStringLiteral("OV_ACTIV_HELP"), QStringLiteral("OV_ACTIV_HELP"), key);
    else
        row.Insert(session, QStringLiteral("OV_ACTIV_HELP"));
}

// Title and agent name together identify a standard, so an activity with a changed title gets a
// new one beside the old.
void publishStepStandard(TZThread& session, const TAgent& agent, const QString& name, int index)
{
    const QString title = agent.GetVar(QStringLiteral("__step_descr"), index);
    if (!QueryValue(&session,
                    QStringLiteral("SELECT OV_STEP_STAND FROM OV_STEP_STAND WHERE (ATITLE = :T) AND (APROC = :N)"),
                    {title, name})
             .isEmpty())
        return;  // a standard once made is the users' to change
    RowWrite()
        .Set(QStringLiteral("ATITLE"), title)
        .Set(QStringLiteral("APROC"), name)
        .Set(QStringLiteral("DESCR"), name + QStringLiteral(" / ") + title)
        .Set(QStringLiteral("QUANT0"), QStringLiteral("0"))
        .Set(QStringLiteral("ANALYSIS_FLAG"), QStringLiteral("0"))
        .Insert(session, QStringLiteral("OV_STEP_STAND"));
}

// Unlike a step standard, an existing row is updated, so a changed agent description reaches the
// catalogue.
void publishProcedure(TZThread& session, const TAgent& agent, const QString& name)
{
    RowWrite row;
    row.Set(QStringLiteral("ANAME"), name).Set(QStringLiteral("ATITLE"), agent.GetVar(QStringLiteral("AgentDescr"), 0));
    const QString found =
        QueryValue(&session, QStringLiteral("SELECT OV_PROCEDURE FROM OV_PROCEDURE WHERE (ANAME = :N)"), {name});
    if (found.isEmpty())
        row.Insert(session, QStringLiteral("OV_PROCEDURE"));
    else
        row.Update(session, QStringLiteral("OV_PROCEDURE"), QStringLiteral("OV_PROCEDURE"), found);
}

}  // namespace

// Puts the title line first, then a block for each job in order, then validation and before-assign
// code, and the end marker. With a job count of 2 there are two subactivity blocks, numbered from
// 1 in the variables' names.
QString PublishedActivityScript(const TAgent& agent, int index)
{
    QString title = agent.GetVar(QStringLiteral("__step_descr"), index);
    // The setting travels inside the quoted title: "Check" becomes "Check;AGFORM=no". Catalogue
    // lookups use the title without this suffix.
    if (agent.GetVar(QStringLiteral("__step_agform"), index) == u"no")
        title += QStringLiteral(";AGFORM=no");
    QStringList lines{QStringLiteral("start_bpm_activity ") + quoted(title)};
    const int jobs = whole(agent.GetVar(QStringLiteral("__job_count"), index));
    for (int j = 1; j <= jobs; ++j)
        lines << block(agent.GetVar(QStringLiteral("__production_code%1").arg(j), index),
                       QStringLiteral("start_bpm_subactivity ")
                           + quoted(agent.GetVar(QStringLiteral("__btn_caps%1").arg(j), index)),
                       QStringLiteral("end_bpm_subactivity"));
    const QString validation = agent.GetVar(QStringLiteral("__validation_code"), index);
    // Without this test block() would still add its two markers for an activity that has no
    // validation.
    if (!validation.isEmpty())
        lines << block(validation, QStringLiteral("start_bpm_validation"), QStringLiteral("end_bpm_validation"));
    const QString beforeAssign = agent.GetVar(QStringLiteral("__beforeassign_code"), index);
    if (!beforeAssign.isEmpty())
        lines << block(beforeAssign, QStringLiteral("start_bpm_beforeassign"), QStringLiteral("end_bpm_beforeassign"));
    lines << QStringLiteral("end_bpm_activity");
    return lines.join(kLineBreak);
}

// Lists the title and then the button captions, with a line break after the last too: "Check" with
// "Yes" and "No" gives "Check", "Yes", "No" on three ended lines.
QString PublishedActivityHelp(const TAgent& agent, int index)
{
    QString help = agent.GetVar(QStringLiteral("__step_descr"), index) + kLineBreak;
    const int jobs = whole(agent.GetVar(QStringLiteral("__job_count"), index));
    for (int j = 1; j <= jobs; ++j)
        help += agent.GetVar(QStringLiteral("__btn_caps%1").arg(j), index) + kLineBreak;
    return help;
}

void PublishActivities(TAgent& agent, TZThread& session)
{
    // Without a process context the maintenance check is skipped, while the upgrade and instance
    // checks still apply.
    ProcessContext* appl = ProcessContext::Instance();
    if ((appl && appl->Maintenance.load()) || UpgradeRunning() || !agent.GetVar(QStringLiteral("Id"), 0).isEmpty())
        return;
    const QString name = agentNameOf(agent);
    const bool system = name.startsWith(QLatin1String("OV_"));
    const int count = whole(agent.GetVar(QStringLiteral("__step_count"), 0));
    // Activities are numbered from 1; element 0 holds the variables of the agent as a whole, such
    // as the step count.
    for (int i = 1; i <= count; ++i) {
        const QString activity = publishActivity(session, agent, name, system, i);
        publishHelp(session, agent, system, i, activity);
        publishStepStandard(session, agent, name, i);
    }
    // Runs once after the loop, so an agent without activities still gets its procedure row.
    publishProcedure(session, agent, name);
}

void RegisterActivityPublishing(ProcessContext& context)
{
    // A call without a session publishes nothing and reports no error.
    context.State<AgentPorts>().PublishActivities = [](TAgent& agent, TZThread* session) {
        if (session)
            PublishActivities(agent, *session);
    };
}

}  // namespace zentra
