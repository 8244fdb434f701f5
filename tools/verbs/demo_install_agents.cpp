/*
 * Gives the demo its process tables and its agents. One entry point adds the workflow, scheduling,
 * diagram, mail and costing tables to the demo's description in memory; the other two each open
 * their own connection to the demo database and return a line for what they added. An agent is a
 * row in OV_AGENT plus its code in OV_STATUS. A count precedes the insert of a setting or an
 * agent, so a second run keeps what is there. InstallDemoExperts makes no tables itself, so both
 * of those must exist before it runs.
 */
#include "tools/verbs/demo_install_agents.h"

#include "agents/agent.h"
#include "erp/costing_tables.h"
#include "mail/mail_tables.h"
#include "planning/diagrams/diagram_tables.h"
#include "planning/plan_tables.h"
#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "scheduling/scheduling_tables.h"
#include "storage/schema/schema_model.h"
#include "workflow/workflow_tables.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace zentra::demo {

namespace {

// The script looks for an unfinished "Review the orders" step before it makes a process, so
// repeated ticks do not pile up jobs while one is still open. Both names are filled in by one arg
// call, so a user name that itself holds "%1" is not replaced again.
QString demoPlannerCode(const QString& user)
{
    return QStringLiteral("start_bpm_activity \"Review the orders\"\n"
                          "start_action\n"
                          "n = SelectFrom(\"SELECT COUNT(*) FROM OV_STEP WHERE (STEP_CODE = 'Review the orders') AND "
                          "(FINISHED = 0)\")\n"
                          "if n = 0 then\n"
                          "p = bpm_createprocess(\"%1\", \"\", \"%2\", \"0\", \"\", \"\", \"\", \"\")\n"
                          "call bpm_setprocess(p)\n"
                          "call bpm_setstepcomment(\"The orders of the day wait for a look\")\n"
                          "call bpm_assign_job(\"Review the orders\", \"%2\", \"\")\n"
                          "endif\n"
                          "end_action")
        .arg(QLatin1String(kDemoPlanner), user);
}

QStringList columnsOf(db::Connection& connection, const QString& table)
{
    // The condition matches no row, so the query costs nothing on a large table and still yields
    // the column names of an empty one.
    db::SqlDataset dataset(&connection);
    dataset.setCommandText(QStringLiteral("SELECT * FROM [%1] WHERE 1 = 0").arg(table));
    dataset.open();
    QStringList names;
    for (int i = 0; i < dataset.fieldCount(); ++i)
        names << dataset.field(i).fieldName();
    dataset.close();
    return names;
}

// How many rows a query of our own (no text from outside) counts.
int countOf(db::Connection& connection, const QString& sql)
{
    db::SqlDataset dataset(&connection);
    dataset.setCommandText(sql);
    dataset.open();
    dataset.first();
    // No row at all counts as 0, and so does a first field that does not read as a whole number.
    const int count = dataset.eof() ? 0 : dataset.field(0).asString().toInt();
    dataset.close();
    return count;
}

// Values are bound by position to the names V0, V1 and so on, so the statement must use :V0 for
// the first value, :V1 for the second. Binding lets an agent's code hold quotes without ending an
// SQL literal.
void execute(db::Connection& connection, const QString& sql, const QVariantList& values = {})
{
    db::Parameters parameters;
    QStringList names;
    for (int i = 0; i < values.size(); ++i)
        names << QStringLiteral("V%1").arg(i);
    parameters.refresh(names);
    for (int i = 0; i < values.size(); ++i)
        parameters[i].value = values[i];
    connection.execute(sql, &parameters);
}

// A column of a definition ("NAME TYPE") as a described field.
FieldDescription fieldOf(const QString& column)
{
    FieldDescription field;
    field.name = column.section(u' ', 0, 0);
    field.caption = field.name;
    const QString type = column.section(u' ', 1).trimmed();
    if (type.startsWith(QLatin1String("TEXT"))) {
        // For "TEXT(100)" mid(5) leaves "100)" and chopped(1) leaves "100", giving a length of
        // 100. A TEXT type must therefore carry its length in brackets.
        field.dtype = ftype::String;
        field.length = type.mid(5).chopped(1).toInt();
    } else if (type == u"COUNTER") {
        field.dtype = ftype::AutoInc;
    } else if (type == u"INTEGER") {
        field.dtype = ftype::Integer;
    } else if (type == u"DOUBLE") {
        field.dtype = ftype::Float;
    } else if (type == u"DATETIME") {
        field.dtype = ftype::DateTime;
    } else {
        // The types above except TEXT are compared whole, so one followed by further words, such
        // as "INTEGER NOT NULL", also lands here as a memo.
        field.dtype = ftype::Memo;
    }
    return field;
}

}  // namespace

// Completes the description in place: a table it lacks is added whole, and a table it already has
// only gains the columns it is missing.
void AddWorkflowTables(DemoDescription& demo)
{
    std::vector<WorkflowTable> families(WorkflowTables().begin(), WorkflowTables().end());
    families.insert(families.end(), sched::SchedulingTables().begin(), sched::SchedulingTables().end());
    families.insert(families.end(), diagrams::DiagramTables().begin(), diagrams::DiagramTables().end());
    families.insert(families.end(), MailTables().begin(), MailTables().end());
    families.insert(families.end(), erp::CostingTables().begin(), erp::CostingTables().end());
    for (const WorkflowTable& workflow : families) {
        const QString name = QString::fromLatin1(workflow.name);
        TableDescription* described = nullptr;
        for (TableDescription& table : demo.tables)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                described = &table;
        if (!described) {
            TableDescription table;
            table.name = name;
            table.list = QStringLiteral("SYS");
            table.caption = name;
            // The first column of the definition serves as the key, so its place in the column
            // list matters. A table X gets the unique ascending index X_KEY on it.
            table.key = WorkflowTableColumns(workflow).first().section(u' ', 0, 0);
            table.indexes.append({name + QStringLiteral("_KEY"), table.key, QStringLiteral("Asc;Un")});
            demo.tables.append(table);
            // The pointer is taken from the list after the append, because the local table is only
            // a copy and the append may move the list's elements. It stays valid through the
            // column loop, which adds no tables.
            described = &demo.tables.last();
        }
        for (const QString& column : WorkflowTableColumns(workflow)) {
            const FieldDescription field = fieldOf(column);
            // A field the description already has keeps its own type, length and caption.
            if (!described->Field(field.name))
                described->fields.append(field);
        }
    }
}

// Safe to repeat in the sense that existing rows stay: returns an empty list when the tables, the
// tick setting and the planner were all there.
QStringList InstallDemoAgents(const QString& connectionText, const QString& loginUser)
{
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    // The functions hold the connection by reference, so the target must not outlive this call.
    const WorkflowTableTarget target{[&] { return connection.tableNames(); },
                                     [&](const QString& table) { return columnsOf(connection, table); },
                                     [&](const QString& statement) { connection.execute(statement); },
                                     [&](const QString& table) {
                                         QStringList names;
                                         for (const db::IndexInfo& index : connection.indexes(table))
                                             names << index.name;
                                         return names;
                                     }};
    QStringList done = EnsureWorkflowTables(target);
    done << sched::EnsureSchedulingTables(target);
    done << planning::EnsurePlanningTables(target);
    done << diagrams::EnsureDiagramTables(target);
    // The mail manager's accounts, mails and queue: the scheduler's pass fetches and sends
    // through them from the first start.
    done << EnsureTables(MailTables(), target);
    // The production plan's Cost Sheet costs a work item from its logs at its resources' rates.
    done << EnsureTables(erp::CostingTables(), target);
    // The table steps are folded into one line, such as "process tables: created A, indexed B".
    // This has to come before the scheduler and planner lines are added, or they would be joined
    // into it too.
    if (!done.isEmpty())
        done = {QStringLiteral("process tables: ") + done.join(QStringLiteral(", "))};

    const QString planner = QLatin1String(kDemoPlanner);
    // An interval already stored is left alone, so a value changed after the first installation
    // survives.
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) FROM OV_PARAM WHERE (PCODE = 'OV_SCHEDULER_TIMER_SEC')"))
        == 0) {
        execute(connection,
                QStringLiteral("INSERT INTO OV_PARAM (PCODE, PVAL, DESCR) VALUES ('OV_SCHEDULER_TIMER_SEC', :V0, "
                               "'Seconds between the scheduler''s ticks')"),
                {QString::number(kDemoSchedulerSeconds)});
        done << QStringLiteral("the scheduler ticks every %1 seconds").arg(kDemoSchedulerSeconds);
    }
    if (countOf(connection, QStringLiteral("SELECT COUNT(*) FROM OV_AGENT WHERE (AGENTNAME = '%1')").arg(planner))
        == 0) {
        execute(
            connection,
            QStringLiteral("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER, STARTED) "
                           "VALUES (:V0, :V1, :V2, '', 'Assistant', '1', '1')"),
            {planner, planner, planner});
        // Written only together with a new OV_AGENT row. A planner already installed keeps its
        // stored code, even when demoPlannerCode or the login user has changed since.
        execute(connection, QStringLiteral("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES (:V0, :V1, :V2)"),
                {planner + u'.', AgentStatusAvo(planner, QString(), QStringLiteral("__code"), 0),
                 demoPlannerCode(loginUser)});
        done << QStringLiteral("planner agent %1 gives %2 a job on the scheduler's tick").arg(planner, loginUser);
    }
    return done;
}

QStringList InstallDemoExperts(const QString& connectionText, const QString& descriptionFolder)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("experts.json")));
    // A description without experts.json is allowed and adds nothing, while a file that is there
    // but cannot be read or parsed raises.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("experts.json cannot be read: %1").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        throw Exception(QStringLiteral("experts.json: %1").arg(error.errorString()));
    // Opened only after the file has parsed, so a malformed one raises before the database is
    // touched.
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    QStringList done;
    // Process agents are prototypes like the experts; their instances start with the records
    // they serve.
    QJsonArray agents = document.object().value(QStringLiteral("experts")).toArray();
    // Either list may be absent from the file: a missing key reads as an empty array.
    for (const QJsonValue& process : document.object().value(QStringLiteral("processes")).toArray())
        agents.append(process);
    for (const QJsonValue& entry : agents) {
        const QString name = entry.toObject().value(QStringLiteral("name")).toString();
        // The file holds the code as an array of lines: ["a", "b"] is stored as two lines joined
        // by a line break.
        QStringList code;
        for (const QJsonValue& line : entry.toObject().value(QStringLiteral("code")).toArray())
            code << line.toString();
        // An entry without a name is skipped. Of two entries with the same name the first wins, as
        // its row is already there when the second is counted.
        if (name.isEmpty()
            || countOf(connection, QStringLiteral("SELECT COUNT(*) FROM OV_AGENT WHERE (AGENTNAME = '%1')").arg(name))
                   > 0)
            continue;
        // Unlike the planner's insert, this one sets PLANNER to 0 and leaves STARTED out.
        execute(connection,
                QStringLiteral("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER) "
                               "VALUES (:V0, :V1, :V2, '', 'Assistant', '0')"),
                {name, name, name});
        execute(connection, QStringLiteral("INSERT INTO OV_STATUS (ANAME, AVO, VVAL) VALUES (:V0, :V1, :V2)"),
                {name + u'.', AgentStatusAvo(name, QString(), QStringLiteral("__code"), 0), code.join(u'\n')});
        done << QStringLiteral("expert agent %1").arg(name);
    }
    return done;
}

}  // namespace zentra::demo
