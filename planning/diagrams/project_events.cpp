/*
 * Edits a project's task tree, which OV_STEP holds as rows pointing at their parents. Apart from
 * creation, a handler here first finds the project from the task's own row and checks the user's
 * right to it. The writes then run under the request's rights in one transaction, and Commit comes
 * just before the "ok" reply. Creating a project and inserting or deleting a child issue their SQL
 * here, while rename, dates and leaf deletion pass through commitTaskChange to the functions of
 * project_tasks.h. ProjectAnswer turns a reply's texts back into named variables.
 */
#include "planning/diagrams/project_events.h"

#include "agents/agent_rights.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "planning/diagrams/diagram_data.h"
#include "planning/diagrams/layout_store.h"
#include "planning/diagrams/project_rights.h"
#include "planning/diagrams/project_tasks.h"
#include "planning/diagrams/tree_nodes.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "remote/request_identity.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/parent_chain.h"
#include "storage/sql/session_transaction.h"

#include <QDateTime>

#include <cmath>

namespace zentra::diagrams {

namespace {

using sched::Key;
using sched::ScheduleSql;

// result, msg, key, code: the order ProjectAnswer reads.
CommandReply answer(const QString& result, const QString& message, const QString& key = {}, const QString& code = {})
{
    // All four texts are added even when empty, so an error reply keeps the same positions as a
    // successful one.
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    for (const QString& text : {result, message, key, code})
        AddCommandString(*reply, text);
    return reply;
}

// CHILD_COUNT counts a task's descendants: a task added or taken away changes it on every
// ancestor up to the root (its own parent), and CLD_TOT, the direct children, on the
// parent alone. A key met twice, or a chain past its bound, ends the walk.
void countOnAncestors(ScheduleSql& db, const QString& parent, int change)
{
    // The walk starts at the parent itself, so keys[0] is the direct parent and the later keys are
    // the ancestors above it. All keys are collected before the first counter is written.
    const QStringList keys =
        WalkParentChain(parent, [&](const QString& key) {
            return KeyText(db.value(QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :K)"), {key}));
        }).keys;
    // For a task added under B, whose parent is the root A, B gets +1 in both CHILD_COUNT and
    // CLD_TOT, and A gets +1 in CHILD_COUNT only. COALESCE lets a counter that is still NULL start
    // from 0, since NULL + 1 would stay NULL.
    for (qsizetype i = 0; i < keys.size(); ++i)
        db.execute(i == 0 ? QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = COALESCE(CHILD_COUNT, 0) + :N, CLD_TOT = "
                                           "COALESCE(CLD_TOT, 0) + :M WHERE (OV_STEP = :K)")
                          : QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = COALESCE(CHILD_COUNT, 0) + :N WHERE "
                                           "(OV_STEP = :K)"),
                   i == 0 ? QStringList{QString::number(change), QString::number(change), keys[i]}
                          : QStringList{QString::number(change), keys[i]});
}

// Why the request may not change the task its third value names: no such project task, or
// a project its user may not change. Empty when it may; `task` is then the parsed key.
QString taskChangeRefusal(ScheduleSql& db, const TActionCall& call, QString& task)
{
    // The caller's `task` is filled in before any check, so it holds a usable key only when the
    // returned text is empty. An empty key skips the lookup and ends in the same "no project task"
    // answer as an unknown one.
    task = Key(call.parameters[2], QStringLiteral("a task"));
    const QString project = task.isEmpty() ? QString() : ProjectOfTask(db, task);
    if (project.isEmpty())
        return QStringLiteral("There is no project task %1").arg(call.parameters[2]);
    return ProjectChangeRefusal(db, call.identity, project);
}

// Counts the rows that name the task as parent instead of reading its stored counters. The root
// names itself as parent, so the second condition keeps it from being counted as its own child: a
// root alone gives 0.
int childrenOf(ScheduleSql& db, const QString& task)
{
    return db
        .value(QStringLiteral("SELECT COUNT(*) FROM OV_STEP WHERE (OV_STEP_PARENT = :K) AND (OV_STEP <> :S)"),
               {task, task})
        .toInt();
}

// The last day a date column sensibly holds (31 December 9999); 0 is "no date".
constexpr double kLastDay = 2958465;

// One table serves both registering and unregistering, so a row added here is covered by both.
const ServerAgentHandlerRow kDiagramEvents[] = {
    {"organogram_save", OrganogramSaveEvent},
    {"project_save", ProjectSaveEvent},
    {kCreateProject, CreateProjectEvent},
    {kInsertChild, InsertChildEvent},
    {kDeleteChild, DeleteChildEvent},
    {kRenameTask, RenameTaskEvent},
    {kTaskDates, TaskDatesEvent},
    {kDeleteLeaf, DeleteLeafEvent},
};

}  // namespace

// Writes two rows in one transaction: the root task, then the "_PROJECT" step that records who
// registered it. The step's PARAMS holds the root's key, and ProjectChangeRefusal later finds the
// owner through that pair. No project exists yet, so there is no project right to check.
CommandReply CreateProjectEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = RequestUserOf(call, session);
    // Trimming comes before the cut, so leading spaces do not use up the 60 characters, and a name
    // of spaces alone counts as empty.
    const QString name = call.parameters[2].trimmed().left(60);
    if (name.isEmpty())
        return answer(QStringLiteral("error"), QStringLiteral("A project needs a name"));
    ScheduleSql db(session);
    const RequestRunRights rights(session);
    // Declared after the rights, the transaction is destroyed before them, so it also ends while
    // the request's rights are in force.
    TSessionTransaction transaction(&session);
    db.execute(QStringLiteral("INSERT INTO OV_STEP (ACTIVITY, COMM, SLEVEL, CHILD_COUNT, CLD_TOT, CLD_FIN, FINISHED, "
                              "STEP_CODE, UNAME) VALUES (:A, :C, 0, 0, 0, 0, 0, 'Project', :U)"),
               {name, name, user});
    // The key is read before the second insert into OV_STEP, after which the last key would be
    // that of the registration step. The root's own columns need this key, hence an insert
    // followed by an update.
    const QString root = db.lastKey(QStringLiteral("OV_STEP"));
    // The root is its own parent and project: every walk up the tree ends on it.
    db.execute(QStringLiteral("UPDATE OV_STEP SET OV_PROJECT = :P, OV_STEP_PARENT = :Q, SCODE = :C WHERE (OV_STEP = "
                              ":K)"),
               {root, root, root, root});
    // The clock is read once, so that date and time belong to the same moment; two readings around
    // midnight could pair one day with the other day's time.
    const QDateTime now = QDateTime::currentDateTime();
    // Only the date and time expressions are put into the SQL text; the user's name and the
    // project's name are bound, so a "%1" or a quote in them stays plain data.
    db.execute(QStringLiteral("INSERT INTO OV_STEP (ISTEP, FINISHED, RNAME, UNAME, STEP_CODE, STEP_DESCR, ACTIVITY, "
                              "COMM, EVENT_FLAG, PARAMS, ASSIGNED_AT_DATE, ASSIGNED_AT_TIME) VALUES ('0', 0, '', :U, "
                              "'_PROJECT', :S, :A, :C, '0', :P, %1, %2)")
                   .arg(db.date(daynum::fromDate(now.date())), db.time(daynum::fromTime(now.time()))),
               {user, TranslateText(&session, QStringLiteral("Project")), name, name, root});
    transaction.Commit();
    // The root's key is sent twice because its SCODE is that same key.
    return answer(QStringLiteral("ok"), QString(), root, root);
}

// Takes only the name and the parent's key from the request. The parent must lie in a project the
// user may change; the row is then inserted, given its code, and counted on its ancestors before
// the commit.
CommandReply InsertChildEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString name = call.parameters[2].trimmed().left(60);
    const QString parent = Key(call.parameters[4], QStringLiteral("a parent task"));
    ScheduleSql db(session);
    const QString project = parent.isEmpty() ? QString() : ProjectOfTask(db, parent);
    if (project.isEmpty())
        return answer(QStringLiteral("error"), QStringLiteral("There is no project task %1").arg(call.parameters[4]));
    if (const QString refusal = ProjectChangeRefusal(db, call.identity, project); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    // A level that does not read as a number counts as 0 in toInt below, which puts the child on
    // level 1.
    const QString level = db.value(QStringLiteral("SELECT SLEVEL FROM OV_STEP WHERE (OV_STEP = :K)"), {parent});
    const QString code = db.value(QStringLiteral("SELECT SCODE FROM OV_STEP WHERE (OV_STEP = :K)"), {parent});
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    // An empty name is not refused here, unlike for a project; the task is stored as "new
    // activity". The counters start at 0 because a new task has nothing under it.
    db.execute(QStringLiteral("INSERT INTO OV_STEP (ACTIVITY, COMM, OV_PROJECT, OV_STEP_PARENT, SLEVEL, CHILD_COUNT, "
                              "CLD_TOT, CLD_FIN, FINISHED, STEP_CODE, UNAME) VALUES (:A, :C, :P, :Q, :L, 0, 0, 0, 0, "
                              ":S, :U)"),
               {name.isEmpty() ? QStringLiteral("new activity") : name, name, project, parent,
                QString::number(level.toInt() + 1), QString::fromLatin1(kProjectTaskCode),
                RequestUserOf(call, session)});
    const QString key = db.lastKey(QStringLiteral("OV_STEP"));
    // The code ends in the task's own key, so it can only be built after the insert. A parent with
    // code 12-15 and a new key 20 give 12-15-20; the root's code thus begins the code of every
    // task inserted below it, which is the prefix LoadProjectTasks searches by.
    const QString childCode = code + u'-' + key;
    db.execute(QStringLiteral("UPDATE OV_STEP SET SCODE = :C WHERE (OV_STEP = :K)"), {childCode, key});
    countOnAncestors(db, parent, 1);
    transaction.Commit();
    return answer(QStringLiteral("ok"), QString(), key, childCode);
}

// Deletes one task that has no tasks under it and lowers the counters above it. The checks run
// from the cheapest fact to the last: the task exists, the user may change its project, no row
// names it as parent.
CommandReply DeleteChildEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString task = Key(call.parameters[2], QStringLiteral("a task"));
    ScheduleSql db(session);
    const QString project = task.isEmpty() ? QString() : ProjectOfTask(db, task);
    // The root carries its own key in OV_PROJECT, so project == task means the request names the
    // root, which is not deleted here.
    if (project.isEmpty() || project == task)
        return answer(QStringLiteral("error"), QStringLiteral("There is no task %1 to delete").arg(call.parameters[2]));
    if (const QString refusal = ProjectChangeRefusal(db, call.identity, project); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM OV_STEP WHERE (OV_STEP_PARENT = :K) AND (OV_STEP <> :S)"),
                 {task, task})
            .toInt()
        > 0)
        return answer(QStringLiteral("error"), QStringLiteral("The task has tasks under it"));
    // The parent must be read before the DELETE, since the row that names it is gone afterwards
    // and the counter walk starts from it.
    const QString parent = db.value(QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :K)"), {task});
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    db.execute(QStringLiteral("DELETE FROM OV_STEP WHERE (OV_STEP = :K)"), {task});
    countOnAncestors(db, KeyText(parent), -1);
    transaction.Commit();
    return answer(QStringLiteral("ok"), QString());
}

// Runs a task change the right check allowed, under the request's rights and in one
// transaction; `change` answers why it changed nothing, or nothing.
template <typename Change>
CommandReply commitTaskChange(TZThread& session, Change change)
{
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    // The change runs inside the open transaction. A refusal returns before Commit is reached, and
    // its text becomes the error's message.
    if (const QString refusal = change(SessionDiagramData(session)); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    transaction.Commit();
    return answer(QStringLiteral("ok"), QString());
}

// RenameTask reports no outcome, so the change given to commitTaskChange answers an empty text,
// and a rename that passed the right check replies "ok".
CommandReply RenameTaskEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    ScheduleSql db(session);
    QString task;
    if (const QString refusal = taskChangeRefusal(db, call, task); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    return commitTaskChange(session, [&](const DiagramData& data) {
        RenameTask(data, task, call.parameters[3]);
        return QString();
    });
}

// Checks the column, the day and that the task is a leaf, in that order, before anything is
// written. RollUpDates then sets the date and carries it to the ancestors within the same
// transaction.
CommandReply TaskDatesEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    ScheduleSql db(session);
    QString task;
    if (const QString refusal = taskChangeRefusal(db, call, task); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    // Trimming and lower case let " Start" pass as "start"; the error text below quotes the value
    // as it was sent.
    const QString column = call.parameters[3].trimmed().toLower();
    if (column != u"start" && column != u"end")
        return answer(QStringLiteral("error"),
                      QStringLiteral("\"%1\" is neither start nor end").arg(call.parameters[3]));
    bool ok = false;
    const double day = call.parameters[4].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(day) || day < 1 || day > kLastDay)
        return answer(QStringLiteral("error"), QStringLiteral("\"%1\" is not a day").arg(call.parameters[4]));
    // A parent's span is its children's: only a leaf's dates are set.
    if (childrenOf(db, task) > 0)
        return answer(QStringLiteral("error"), QStringLiteral("The task's dates follow the tasks under it"));
    return commitTaskChange(session, [&](const DiagramData& data) {
        RollUpDates(data, task, column == u"start" ? DateColumn::Start : DateColumn::End, day);
        return QString();
    });
}

CommandReply DeleteLeafEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    ScheduleSql db(session);
    QString task;
    if (const QString refusal = taskChangeRefusal(db, call, task); !refusal.isEmpty())
        return answer(QStringLiteral("error"), refusal);
    // The row as stored decides, never the request: its kind, whether it is finished, and
    // the tasks really under it (a stale counter does not let it go).
    TTreeRecord record;
    // Only the fields DeleteLeafTask reads are filled: the key, the parent for its counter walk,
    // and the three values it decides by.
    record.id = task;
    record.parentId =
        KeyText(db.value(QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :K)"), {task}));
    record.stepCode = db.value(QStringLiteral("SELECT STEP_CODE FROM OV_STEP WHERE (OV_STEP = :K)"), {task});
    record.finished = db.value(QStringLiteral("SELECT FINISHED FROM OV_STEP WHERE (OV_STEP = :K)"), {task}).toInt();
    // This is the number of direct children, not of all descendants as in CHILD_COUNT.
    // DeleteLeafTask only compares it with 0, and a task without direct children has no
    // descendants either.
    record.childCount = childrenOf(db, task);
    return commitTaskChange(session, [&](const DiagramData& data) {
        return DeleteLeafTask(data, record)
                   ? QString()
                   : QStringLiteral("Only an unfinished \"%1\" without tasks under it is deleted")
                         .arg(QString::fromLatin1(kProjectTaskCode));
    });
}

// QStringList::value gives an empty string for a missing position, so a reply of only two texts
// still fills every variable. The third text goes under two names: after a project is created it
// is the root's key, after an insert the new task's.
QHash<QString, QString> ProjectAnswer(const QStringList& texts)
{
    // An "error" reply of the dispatcher is "error" and its reason.
    QHash<QString, QString> vars;
    vars.insert(QStringLiteral("result"), texts.value(0));
    vars.insert(QStringLiteral("msg"), texts.value(1));
    vars.insert(QStringLiteral("__ov_step"), texts.value(2));
    vars.insert(QStringLiteral("__project_id"), texts.value(2));
    vars.insert(QStringLiteral("__code"), texts.value(3));
    return vars;
}

void RegisterDiagramEvents()
{
    RegisterServerAgentHandlers(kDiagramEvents);
}

void UnregisterDiagramEvents()
{
    UnregisterServerAgentHandlers(kDiagramEvents);
}

}  // namespace zentra::diagrams
