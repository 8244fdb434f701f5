/*
 * Reads the rows of a project's tasks and applies the grid's changes to them through the
 * DiagramData it is given. Rename, date change and leaf deletion are separate UPDATE and DELETE
 * statements with no transaction opened here, so a caller that needs them to stand or fall
 * together opens one around the call. Date changes and deletions first write the task's own row
 * and then climb its parents with ancestors(), nearest first.
 */
#include "planning/diagrams/project_tasks.h"

#include "planning/diagrams/project_events.h"
#include "planning/diagrams/tree_nodes.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/parent_chain.h"
#include "storage/query/zquery.h"

#include <QSet>

#include <cmath>
#include <utility>

namespace zentra::diagrams {

namespace {

using sched::Days;
using sched::Number;
using sched::Text;

QString dayText(TZQuery& query, const QString& column)
{
    // A day of 0 stands for no date and gives an empty text instead of a formatted day.
    const double day = Days(query, column);
    return day == 0 ? QString() : DateToStr(day, AppFormatSettings());
}

// The keys from `from` up, nearest first, to the root (its own parent); a key met twice,
// or one of `seen`, ends the walk, and so does the bound of its length.
QStringList ancestors(const DiagramData& data, const QString& from, QSet<QString> seen = {})
{
    return WalkParentChain(
               KeyText(from),
               [&](const QString& key) {
                   return KeyText(
                       data.value(QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :K)"), {key}));
               },
               std::move(seen))
        .keys;
}

}  // namespace

// The finished flag is tested first, so a finished task shows 100 whatever its counters say. The
// zero test must come before the division.
int TaskProgress(const TTreeRecord& task)
{
    if (task.finished == 1)
        return 100;
    if (task.childrenTotal == 0)
        return 0;
    // One of 8 children finished is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38: in the
    // default rounding mode, halves go to the even number.
    return int(std::nearbyint(double(task.childrenFinished) / task.childrenTotal * 100));
}

std::vector<TTreeRecord> LoadProjectTasks(const DiagramData& data, const QString& projectCode)
{
    std::vector<TTreeRecord> tasks;
    const QString code = KeyText(projectCode);
    if (code.isEmpty() || code == u"0")
        return tasks;
    data.rows(
        QStringLiteral("SELECT OV_STEP.SCODE, OV_STEP.SLEVEL, OV_STEP.ACTIVITY, OV_STEP.OV_STEP_PARENT, "
                       "OV_STEP.OV_STEP, CLD_TOT, CLD_FIN, OV_STEP.SDATE1, OV_STEP.SDATE2, OV_STEP.FINISHED, "
                       "OV_STEP.OV_PROJECT, OV_STEP.CHILD_COUNT, OV_STEP.RNAME, OV_STEP.UNAME, "
                       "OV_STEP.STEP_CODE FROM OV_STEP WHERE (OV_STEP.SCODE LIKE :C) AND (OV_STEP.OV_PROJECT > 0) "
                       "ORDER BY OV_STEP.SCODE"),
        {code + u'%'}, [&](TZQuery& q) {
            TTreeRecord task;
            task.projectKey = Text(q, QStringLiteral("OV_PROJECT"));
            task.id = Text(q, QStringLiteral("OV_STEP"));
            task.parentId = Text(q, QStringLiteral("OV_STEP_PARENT"));
            task.activity = Text(q, QStringLiteral("ACTIVITY"));
            task.code = Text(q, QStringLiteral("SCODE"));
            task.level = int(Number(q, QStringLiteral("SLEVEL")));
            task.childCount = int(Number(q, QStringLiteral("CHILD_COUNT")));
            task.childrenTotal = int(Number(q, QStringLiteral("CLD_TOT")));
            task.childrenFinished = int(Number(q, QStringLiteral("CLD_FIN")));
            task.finished = int(Number(q, QStringLiteral("FINISHED")));
            task.stepCode = Text(q, QStringLiteral("STEP_CODE"));
            task.start = dayText(q, QStringLiteral("SDATE1"));
            task.end = dayText(q, QStringLiteral("SDATE2"));
            task.role = Text(q, QStringLiteral("RNAME"));
            task.associate = Text(q, QStringLiteral("UNAME"));
            tasks.push_back(task);
        });
    return tasks;
}

// The name is cut to 60 characters, the same limit as at creation. An empty key writes nothing,
// and the caller is not told.
void RenameTask(const DiagramData& data, const QString& task, const QString& name)
{
    const QString key = KeyText(task);
    if (!key.isEmpty())
        data.execute(QStringLiteral("UPDATE OV_STEP SET ACTIVITY = :A WHERE (OV_STEP = :K)"), {name.left(60), key});
}

// Writes the one chosen column on the task, then recomputes both columns on the ancestors. The
// right to the project and whether the task is a leaf are not checked here; TaskDatesEvent does
// that before calling.
QStringList RollUpDates(const DiagramData& data, const QString& task, DateColumn column, double day)
{
    const QString key = KeyText(task);
    if (key.isEmpty())
        return {};
    const QString own = column == DateColumn::Start ? QStringLiteral("SDATE1") : QStringLiteral("SDATE2");
    data.execute(QStringLiteral("UPDATE OV_STEP SET %1 = %2 WHERE (OV_STEP = :K)").arg(own, data.dateLiteral(day)),
                 {key});
    const QString parent =
        KeyText(data.value(QStringLiteral("SELECT OV_STEP_PARENT FROM OV_STEP WHERE (OV_STEP = :K)"), {key}));
    QStringList updated{key};
    // The root is its own parent, so there is nothing above it to update.
    if (parent.isEmpty() || parent == key)
        return updated;
    // The order matters: each ancestor is computed from rows the previous pass has already
    // written. If a leaf's start moves from day 12 to 10 and its sibling starts on 14, the
    // parent's start becomes 10, and the grandparent's query then sees that 10.
    for (const QString& ancestor : ancestors(data, parent, {key})) {
        double first = 0, last = 0;
        data.rows(
            QStringLiteral("SELECT MIN(SDATE1) AS D1, MAX(SDATE2) AS D2 FROM OV_STEP WHERE (OV_STEP_PARENT = :P)"),
            {ancestor}, [&](TZQuery& q) {
                first = Days(q, QStringLiteral("D1"));
                last = Days(q, QStringLiteral("D2"));
            });
        QStringList sets;
        // MIN and MAX skip NULL, so undated children do not count. A bound that comes out as 0 is
        // left out of the UPDATE, and the ancestor keeps the date it has.
        if (first != 0)
            sets << QStringLiteral("SDATE1 = ") + data.dateLiteral(first);
        if (last != 0)
            sets << QStringLiteral("SDATE2 = ") + data.dateLiteral(last);
        // With neither bound known, the ancestor is left alone and missing from the returned keys,
        // but the walk goes on above it.
        if (sets.isEmpty())
            continue;
        data.execute(QStringLiteral("UPDATE OV_STEP SET %1 WHERE (OV_STEP = :K)").arg(sets.join(QStringLiteral(", "))),
                     {ancestor});
        updated << ancestor;
    }
    return updated;
}

// Decides by the record it is handed and does not read the row again, so the caller must fill
// childCount, stepCode, finished and parentId with current values.
bool DeleteLeafTask(const DiagramData& data, const TTreeRecord& task)
{
    const QString key = KeyText(task.id);
    if (key.isEmpty() || task.childCount != 0 || task.stepCode != QLatin1String(kProjectTaskCode) || task.finished != 0)
        return false;
    data.execute(QStringLiteral("DELETE FROM OV_STEP WHERE (OV_STEP = :K)"), {key});
    bool first = true;
    // The task's row is already gone, so the walk starts from the record's parentId. The first
    // ancestor is the direct parent and loses one in both counters; those above lose one in
    // CHILD_COUNT only.
    for (const QString& ancestor : ancestors(data, task.parentId, {key})) {
        data.execute(first ? QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = COALESCE(CHILD_COUNT, 0) - 1, CLD_TOT = "
                                            "COALESCE(CLD_TOT, 0) - 1 WHERE (OV_STEP = :K)")
                           : QStringLiteral("UPDATE OV_STEP SET CHILD_COUNT = COALESCE(CHILD_COUNT, 0) - 1 WHERE "
                                            "(OV_STEP = :K)"),
                     {ancestor});
        first = false;
    }
    return true;
}

}  // namespace zentra::diagrams
