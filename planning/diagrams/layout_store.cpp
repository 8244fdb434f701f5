/*
 * Stores a drawn organogram or project as rows of OV_POS or OV_STEP, with the drawing and its
 * cleaned layout on the root's row. Both events keep one order: read and check the request, then
 * within a transaction write the root if it is new, the removals, the nodes and the layout, then
 * commit, write the file copy and reply with the root's key. Nodes are stored in list order and
 * receive their keys on the way, so a new parent has to stand before its children.
 */
#include "planning/diagrams/layout_store.h"

#include "agents/agent_rights.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "planning/diagrams/layout_file.h"
#include "planning/diagrams/project_rights.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "remote/request_identity.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/tree_code.h"
#include "storage/resources/project_folders.h"
#include "storage/sql/session_transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zentra::diagrams {

namespace {

using sched::Key;
using sched::ScheduleSql;

// A node drawn but not yet stored carries no key or 0; both lead to an insert and are passed over
// among the removals.
bool isNew(const QString& key)
{
    return key.isEmpty() || key == u"0";
}

// The layout of the request, every key it names checked as an integer and every parent
// index inside the list, before anything is written.
Layout requestLayout(const QString& text)
{
    Layout layout = ReadLayout(text);
    const int nodes = int(layout.coord.steps.size());
    for (TStep& step : layout.coord.steps) {
        step.dataId = Key(step.dataId, QStringLiteral("a drawn node"));
        if (step.dataId.isEmpty())
            step.dataId = QStringLiteral("0");
        // With five nodes the indexes 0 to 4 pass. Both save events index the node list by step0Id
        // without a further test and rely on this one. A missing parent reads as 0, so the first
        // node normally names itself.
        if (step.step0Id < 0 || step.step0Id >= nodes)
            throw Exception(QStringLiteral("The node \"%1\" names a parent %2 outside the layout")
                                .arg(step.descr.left(40))
                                .arg(step.step0Id));
    }
    for (TStep& gone : layout.coord.deletedSteps)
        gone.dataId = Key(gone.dataId, QStringLiteral("a removed node"));
    return layout;
}

// The cleaned layout beside the application's other edits, once the rows are stored.
void writeWorkingFile(TZThread& session, const QString& root, const QString& text)
{
    const QString folder = ResolvePath(MyEditsFolderOf(session));
    QDir().mkpath(folder);
    // QSaveFile replaces the earlier file only on commit, so a failed write leaves that one in
    // place. Failure is just logged, because the rows are already committed and the save itself
    // has succeeded.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("_ini_%1.ini").arg(root)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        LogTrace(QStringLiteral("The layout of %1 was stored but not written to %2").arg(root, file.fileName()));
}

CommandReply okReply(const QString& root)
{
    auto reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    AddCommandString(*reply, root);
    return reply;
}

}  // namespace

CommandReply OrganogramSaveEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = RequestUserOf(call, session);
    QString root = Key(call.parameters[2], QStringLiteral("a head position"));
    // A malformed layout raises here, before the transaction begins.
    Layout layout = requestLayout(call.parameters[3]);
    const QString diagram = call.parameters[4];
    std::vector<TStep>& nodes = layout.coord.steps;

    ScheduleSql db(session);
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    if (isNew(root)) {
        db.execute(QStringLiteral("INSERT INTO OV_POS (POS_D, DLEVEL, DHEAD, IS_DEP) VALUES (:D, 0, '1', '1')"),
                   {user + QStringLiteral(" new organogram")});
        root = db.lastKey(QStringLiteral("OV_POS"));
        // The first node of the list is the root. Giving it the new key sends it to the update
        // branch of the loop below, where it would otherwise be inserted a second time.
        if (!nodes.empty()) {
            nodes[0].dataId = root;
            nodes[0].code = root;
        }
        // A root's path code is its own key, which exists only after the insert, hence the second
        // statement.
        db.execute(QStringLiteral("UPDATE OV_POS SET DCODE = :C WHERE (OV_POS = :K)"), {root, root});
    }
    for (const TStep& gone : layout.coord.deletedSteps)
        if (!isNew(gone.dataId))
            db.execute(QStringLiteral("DELETE FROM OV_POS WHERE (OV_POS = :K)"), {gone.dataId});
    // Example: the root has key 12, a new A at index 1 has parent 0 and a new B at index 2 has
    // parent 1. A is inserted under 12 and gets, say, 57, which B then finds as its parent key.
    // Listed before A, B would be stored with parent 0.
    for (TStep& node : nodes) {
        // The parent as it is now: one listed before its new children has its key already.
        const QString parent = nodes[size_t(node.step0Id)].dataId;
        // The update and the insert both name their parameters in this order, and the update takes
        // the key last. A column added here must be added to both statements at the same position.
        const QStringList values{node.descr, parent, QString::number(node.level), QString::number(node.childCount),
                                 node.code};
        if (!isNew(node.dataId)) {
            db.execute(QStringLiteral("UPDATE OV_POS SET POS_D = :D, PARENT_POS = :P, DLEVEL = :L, CHILD_COUNT = :N, "
                                      "DCODE = :C, IS_DEP = '1' WHERE (OV_POS = :K)"),
                       values + QStringList{node.dataId});
            continue;
        }
        db.execute(QStringLiteral("INSERT INTO OV_POS (POS_D, PARENT_POS, DLEVEL, CHILD_COUNT, DCODE, IS_DEP) VALUES "
                                  "(:D, :P, :L, :N, :C, '1')"),
                   values);
        node.dataId = db.lastKey(QStringLiteral("OV_POS"));
        // The new code is built from the parent's code as stored, so the parent's row must be
        // written by now. The result also goes into the node, for the cleaned layout.
        const QString parentCode = db.value(QStringLiteral("SELECT DCODE FROM OV_POS WHERE (OV_POS = :K)"),
                                            {nodes[size_t(node.step0Id)].dataId});
        node.code = sched::TreePathCode(parentCode, node.dataId);
        db.execute(QStringLiteral("UPDATE OV_POS SET DCODE = :C WHERE (OV_POS = :K)"), {node.code, node.dataId});
    }
    // Written from the nodes after the loop, not from the text received, so that the new keys and
    // codes are in the stored copy.
    const QString cleaned = WriteLayout(layout, LayoutWriter::CleanedOrganogram);
    db.execute(QStringLiteral("UPDATE OV_POS SET DDATA = :D, DDATA1 = :L WHERE (OV_POS = :K)"),
               {diagram, cleaned, root});
    transaction.Commit();
    // Follows the commit, so no file appears for a save that did not reach the database.
    writeWorkingFile(session, root, cleaned);
    return okReply(root);
}

CommandReply ProjectSaveEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QString user = RequestUserOf(call, session);
    QString root = Key(call.parameters[2], QStringLiteral("a project"));
    Layout layout = requestLayout(call.parameters[3]);
    const QString diagram = call.parameters[4];
    std::vector<TStep>& nodes = layout.coord.steps;
    // Remembered now because root is overwritten with the new key further down, while later steps
    // still depend on whether the project was new.
    const bool fresh = isNew(root);

    ScheduleSql db(session);
    if (!fresh) {
        // An empty refusal means the change is allowed; otherwise its text becomes the error.
        if (const QString refusal = ProjectChangeRefusal(db, call.identity, root); !refusal.isEmpty())
            throw Exception(refusal);
        // Every stored row the layout names must be a task of this project.
        const auto mine = [&](const QString& key) {
            // The statements below find their rows by key alone, so this test is what ties the
            // keys of an existing project to it. The root and nodes without a key are exempt.
            if (!isNew(key) && key != root && ProjectOfTask(db, key) != root)
                throw Exception(QStringLiteral("The task %1 is not one of the project %2").arg(key, root));
        };
        for (const TStep& node : nodes)
            mine(node.dataId);
        for (const TStep& gone : layout.coord.deletedSteps)
            mine(gone.dataId);
    } else {
        // A project not yet stored has no tasks, so a key here would belong to some other row, and
        // the update below would move that row into this project.
        for (const TStep& node : nodes)
            if (!isNew(node.dataId))
                throw Exception(QStringLiteral("A new project names the stored task %1").arg(node.dataId));
    }

    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    if (fresh) {
        db.execute(QStringLiteral("INSERT INTO OV_STEP (ACTIVITY, SLEVEL) VALUES (:A, 0)"),
                   {user + QStringLiteral(" new project")});
        root = db.lastKey(QStringLiteral("OV_STEP"));
        // As with the organogram, the first node takes the root's key and is updated instead of
        // inserted again.
        if (!nodes.empty() && isNew(nodes[0].dataId))
            nodes[0].dataId = root;
    }
    for (const TStep& gone : layout.coord.deletedSteps)
        if (!isNew(gone.dataId))
            db.execute(QStringLiteral("DELETE FROM OV_STEP WHERE (OV_STEP = :K)"), {gone.dataId});
    for (TStep& node : nodes) {
        // Each row, the root's included, gets the root as its project. The parent's key is read at
        // this moment, so a new parent listed earlier already has its own.
        const QStringList values{node.descr,
                                 root,
                                 nodes[size_t(node.step0Id)].dataId,
                                 QString::number(node.level),
                                 QString::number(node.childCount),
                                 QString::number(node.childCount0),
                                 node.code};
        if (!isNew(node.dataId)) {
            db.execute(QStringLiteral("UPDATE OV_STEP SET ACTIVITY = :A, OV_PROJECT = :R, OV_STEP_PARENT = :P, SLEVEL "
                                      "= :L, CHILD_COUNT = :N, CHILD_COUNT0 = :M, SCODE = :C WHERE (OV_STEP = :K)"),
                       values + QStringList{node.dataId});
            continue;
        }
        db.execute(QStringLiteral("INSERT INTO OV_STEP (ACTIVITY, OV_PROJECT, OV_STEP_PARENT, SLEVEL, CHILD_COUNT, "
                                  "CHILD_COUNT0, SCODE) VALUES (:A, :R, :P, :L, :N, :M, :C)"),
                   values);
        node.dataId = db.lastKey(QStringLiteral("OV_STEP"));
    }
    const QString cleaned = WriteLayout(layout, LayoutWriter::CleanedProject);
    db.execute(QStringLiteral("UPDATE OV_STEP SET SDATA = :D, SDATA1 = :L WHERE (OV_STEP = :K)"),
               {diagram, cleaned, root});
    // The first node's description serves as the project's name in its registration row.
    const QString name = nodes.empty() ? QString() : nodes[0].descr;
    if (fresh) {
        // One reading of the clock fills both columns, so date and time cannot fall on different
        // sides of midnight.
        const QDateTime now = QDateTime::currentDateTime();
        // A new project also gets a registration row in the same table, marked _PROJECT. Its
        // PARAMS holds the root's key, by which later saves find it.
        db.execute(QStringLiteral("INSERT INTO OV_STEP (ISTEP, FINISHED, RNAME, UNAME, STEP_CODE, STEP_DESCR, "
                                  "ACTIVITY, COMM, EVENT_FLAG, PARAMS, ASSIGNED_AT_DATE, ASSIGNED_AT_TIME) VALUES "
                                  "('0', 0, '', :U, '_PROJECT', :S, :A, :C, '0', :P, %1, %2)")
                       .arg(db.date(daynum::fromDate(now.date())), db.time(daynum::fromTime(now.time()))),
                   {user, TranslateText(&session, QStringLiteral("Project")), name, name, root});
    } else {
        // A project without a registration row gives an empty key here, and the save goes on
        // without adding one.
        const QString registration = db.value(
            QStringLiteral("SELECT OV_STEP FROM OV_STEP WHERE (STEP_CODE = '_PROJECT') AND (PARAMS = :P)"), {root});
        if (!registration.isEmpty())
            db.execute(QStringLiteral("UPDATE OV_STEP SET COMM = :C WHERE (OV_STEP = :K)"), {name, registration});
    }
    transaction.Commit();
    writeWorkingFile(session, root, cleaned);
    return okReply(root);
}

}  // namespace zentra::diagrams
