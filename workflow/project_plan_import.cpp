#include "workflow/project_plan_import.h"

#include "core/command_text.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "script/builtin_signature.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"
#include "workflow/project_plan_xml.h"

#include <QHash>

namespace zentra {

namespace {

const QString kTaskPath = QStringLiteral("Project/Tasks/Task");

// The days of tasks' dates as quoted SQL literals of the session's dialect. A plan's tasks
// share few dates, so each is read once: reading one cost about as much as storing a task.
class DayLiterals {
public:
    explicit DayLiterals(const TZThread& session) : m_session(session) {}

    QString Of(const QString& value, const QString& task)
    {
        const auto known = m_literals.constFind(value);
        if (known != m_literals.cend())
            return *known;
        const QString text = ProjectPlanDay(value);
        double day = 0;
        if (!TryStrToDate(text, day, AppFormatSettings()))
            throw Exception(QStringLiteral("The date \"%1\" of the task \"%2\" is not a date").arg(value, task));
        return *m_literals.insert(value, u'\'' + sql::SqlDateLiteral(m_session.SqlFlavour, day) + u'\'');
    }

private:
    const TZThread& m_session;
    QHash<QString, QString> m_literals;
};

struct PlanStep {
    QString file;
    QString action;  // the action the tasks are filed under
    QString code;    // their code prefix
};

// The actions filed under one parent, by title (compared without regard to case, as the
// database compares them; the first of equal titles wins). A lookup of the whole table
// for each task made a large plan's import grow with the square of its tasks.
class ActionsByTitle {
public:
    ActionsByTitle(TZThread& session, const QString& parent) : m_session(session), m_parent(parent)
    {
        for (const ServiceRow& row :
             QueryRows(&session,
                       QStringLiteral(
                           "SELECT OV_ACTION, ATITLE FROM OV_ACTION WHERE (PARENT_ACTION = :P) ORDER BY OV_ACTION"),
                       {parent}))
            m_keys.insert(row.value(QStringLiteral("ATITLE")).toCaseFolded(),
                          row.value(QStringLiteral("OV_ACTION")).trimmed());
    }

    // The key of the action with that title; empty when there is none.
    QString Find(const QString& title)
    {
        const auto found = m_keys.find(title.toCaseFolded());
        if (found == m_keys.end())
            return {};
        // An action this import added is looked up the first time a title repeats.
        if (found->isEmpty())
            *found = QueryValue(&m_session,
                                QStringLiteral("SELECT OV_ACTION FROM OV_ACTION WHERE (PARENT_ACTION = :P) AND "
                                               "(ATITLE = :T) ORDER BY OV_ACTION"),
                                {m_parent, title})
                         .trimmed();
        return *found;
    }

    void Added(const QString& title) { m_keys.insert(title.toCaseFolded(), QString()); }

private:
    TZThread& m_session;
    QString m_parent;
    QHash<QString, QString> m_keys;
};

void importPlan(TZThread& session, const PlanStep& step, ProjectPlanImport& result)
{
    ActionsByTitle actions(session, step.action);
    DayLiterals days(session);
    TZXmlDocument plan;
    plan.LoadFromFile(ResolvePath(step.file));
    plan.SelectPath(kTaskPath);
    int read = 0;
    for (; read < kMaxPlanTasks; ++read) {
        const QString name = plan.GetValue(QStringLiteral("Name"));
        const QString start = plan.GetValue(QStringLiteral("Start"));
        const QString finish = plan.GetValue(QStringLiteral("Finish"));
        const QString level = plan.GetValue(QStringLiteral("OutlineLevel"));
        const QString outline = plan.GetValue(QStringLiteral("OutlineNumber"));
        if (plan.EndFlag())
            break;
        if (!name.isEmpty()) {
            const QString code = step.code + u'-' + outline;
            const QString dates = days.Of(start, name) + u',' + days.Of(finish, name);
            const QString existing = actions.Find(name);
            if (existing.isEmpty()) {
                ExecuteStatement(
                    &session,
                    QStringLiteral("INSERT INTO OV_ACTION (PARENT_ACTION, ATITLE, ALEVEL, ACODE, ASTARTDATE, "
                                   "ADUEDATE) VALUES (:P, :T, :L, :C, %1)")
                        .arg(dates),
                    {step.action, name, level, code});
                actions.Added(name);
                ++result.added;
            } else {
                const QStringList day = dates.split(u',');
                ExecuteStatement(&session,
                                 QStringLiteral("UPDATE OV_ACTION SET PARENT_ACTION = :P, ALEVEL = :L, ACODE = :C, "
                                                "ASTARTDATE = %1, ADUEDATE = %2 WHERE (OV_ACTION = :K)")
                                     .arg(day[0], day[1]),
                                 {step.action, level, code, existing});
                ++result.updated;
            }
        }
        plan.Next();
    }
    // A plan is read up to its limit; one that goes on is refused rather than cut short.
    if (read == kMaxPlanTasks && plan.CurrentElementHolds(QStringLiteral("<Name>")))
        throw Exception(
            QStringLiteral("The project plan %1 holds more than %2 tasks").arg(step.file).arg(kMaxPlanTasks));
}

}  // namespace

QString ProjectPlanDay(const QString& value)
{
    return value.mid(8, 2) + u'/' + value.mid(5, 2) + u'/' + value.left(4);
}

ProjectPlanImport LoadMSProjects(TZThread& session)
{
    ProjectPlanImport result;
    TSessionTransaction transaction(&session);
    for (const ServiceRow& row : QueryRows(&session, QStringLiteral("SELECT * FROM OV_STEP WHERE (MSPROJECT = '1')")))
        importPlan(session,
                   {row.value(QStringLiteral("MSXMLPATH")), row.value(QStringLiteral("OV_ACTION")).trimmed(),
                    row.value(QStringLiteral("ACODE"))},
                   result);
    transaction.Commit();
    return result;
}

QString SchedulerStartCommand(const QString& day)
{
    double value = 0;
    if (!TryStrToDate(day.trimmed(), value, AppFormatSettings()))
        return {};
    return QStringLiteral("call agent_startscheduler(\"OV_SCHEDULER\",%1)").arg(ScriptLiteral(day.trimmed()));
}

void RegisterProjectPlanCommands(ScriptEngine& engine)
{
    engine.commands().add(QStringLiteral("LoadMSProjects"), Takes(),
                          [](CommandCall& call) { LoadMSProjects(CallSession(call)); });
    engine.commands().add(QStringLiteral("AssignTasksFromScheduler"), Takes(), [](CommandCall& call) {
        const QString day =
            UserAtScreen().InputText(QStringLiteral("Parameter"), QStringLiteral("Target Test Date"), QString());
        if (day.trimmed().isEmpty())
            return;
        const QString command = SchedulerStartCommand(day);
        if (command.isEmpty()) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                       QStringLiteral("\"%1\" is not a date").arg(day.trimmed()));
            return;
        }
        call.engine.RunCommandText(command, call.form, &CallSession(call));
    });
}

}  // namespace zentra
