// Importing a project plan of 10,000 tasks (a phase every 100 tasks, its tasks one level
// below) into OV_ACTION through `LoadMSProjects`, against inserting the same 10,000 rows
// bare: the same INSERT statement with the same values, in one transaction of the same
// session. Both start from an empty OV_ACTION. Printed: the import's time over the bare
// inserts' (aim: at most 3).

#include "storage/sql/session_transaction.h"
#include "tests/agents/workflow_world.h"
#include "workflow/project_plan_import.h"

#include "bench/support/ratio_reporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zentra;

namespace {

// The size is the plan limit kMaxPlanTasks itself, so raising that limit grows this benchmark,
// while the "10,000" in the label that main prints has to be changed by hand.
constexpr int kTasks = kMaxPlanTasks, kTasksPerPhase = 100;

struct Task {
    QString name, outline, level;
};

// Task i belongs to phase i / 100 + 1 and the phase row itself takes the place of task 0. So i =
// 100 gives "Phase 2" with outline "2" at level 1, i = 101 gives "Task 2.1" at level 2, and the
// last one, i = 9999, is "Task 100.99".
QList<Task> planTasks()
{
    QList<Task> tasks;
    for (int i = 0; i < kTasks; ++i) {
        const int phase = i / kTasksPerPhase + 1, within = i % kTasksPerPhase;
        if (within == 0)
            tasks.append({QStringLiteral("Phase %1").arg(phase), QString::number(phase), QStringLiteral("1")});
        else
            tasks.append({QStringLiteral("Task %1.%2").arg(phase).arg(within),
                          QStringLiteral("%1.%2").arg(phase).arg(within), QStringLiteral("2")});
    }
    return tasks;
}

QString planText(const QList<Task>& tasks)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<Project xmlns=\"http://schemas.microsoft.com/project\">\n  <Name>Plant</Name>\n"
                                  "  <Tasks>\n");
    // UIDs run from 1 in list order. The number is filled in first, which leaves %2 to %4 for the
    // name, outline and level passed together.
    int uid = 0;
    for (const Task& task : tasks)
        text += QStringLiteral("    <Task>\n      <UID>%1</UID>\n      <Name>%2</Name>\n      <OutlineNumber>%3"
                               "</OutlineNumber>\n      <OutlineLevel>%4</OutlineLevel>\n      <Start>2026-12-01T08:00"
                               ":00</Start>\n      <Finish>2026-12-15T17:00:00</Finish>\n    </Task>\n")
                    .arg(++uid)
                    .arg(task.name, task.outline, task.level);
    return text + QStringLiteral("  </Tasks>\n</Project>\n");
}

// Members are built in this order and destroyed in reverse: the directory outlives the world
// working in it, and the tasks exist before the constructor body writes them out.
struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    QList<Task> tasks = planTasks();
    Setting()
    {
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        const QString path = dir.filePath(QStringLiteral("plant.xml"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(planText(tasks).toUtf8());
        out.close();
        // Parent action 500 and code PLANT come back as literals in bareInserts; change them in
        // both places or the two sides no longer write the same values.
        world->execute("INSERT INTO OV_STEP (OV_STEP, MSPROJECT, MSXMLPATH, OV_ACTION, ACODE) VALUES (1, '1', :F, "
                       "500, 'PLANT')",
                       {path});
    }
    void empty() { world->execute("DELETE FROM OV_ACTION"); }
};

Setting& setting()
{
    static Setting instance;
    return instance;
}

// Clearing the table is part of the timed work here and in bareInserts, so it weighs on both sides
// of the ratio.
int import()
{
    setting().empty();
    return LoadMSProjects(*setting().world->session).added;
}

int bareInserts()
{
    Setting& s = setting();
    s.empty();
    TZThread* session = s.world->session;
    // The delete above runs before this transaction opens; one commit then covers all the inserts.
    // For "Task 2.1" the values are 500, "Task 2.1", "2" and "PLANT-2.1".
    TSessionTransaction transaction(session);
    for (const Task& task : s.tasks)
        ExecuteStatement(session,
                         QStringLiteral("INSERT INTO OV_ACTION (PARENT_ACTION, ATITLE, ALEVEL, ACODE, ASTARTDATE, "
                                        "ADUEDATE) VALUES (:P, :T, :L, :C, '01/12/2026','15/12/2026')"),
                         {QStringLiteral("500"), task.name, task.level, QStringLiteral("PLANT-") + task.outline});
    transaction.Commit();
    return int(s.tasks.size());
}

void ImportPlan(benchmark::State& state)
{
    int added = 0;
    for (auto _ : state)
        added = import();
    state.counters["tasks"] = added;
}

void BareInserts(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = bareInserts();
    state.counters["rows"] = rows;
}

BENCHMARK(ImportPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BareInserts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // These first runs build the shared setting outside the timed loops and supply the counts that
    // the comparison depends on.
    const int added = import();
    const int inserted = bareInserts();
    std::printf("tasks: %d imported, %d inserted bare\n", added, inserted);
    return bench::RunAndPrintRatio(argc, argv, "ImportPlan", "BareInserts",
                                   "time of importing a plan of 10,000 tasks / inserting its rows bare (aim <= 3)",
                                   added == kTasks && inserted == kTasks);
}
