// Activations of a simple agent on SQLite: each wake-up finishes the step the agent waits
// on, resumes its loop from the run-state file, sets its loop variable, makes the next
// step and goes back to sleep (a new run-state file). The baseline is the bare
// statements those rows need (the finish, the new step, the log row) in one transaction
// on the same session. The figure is the time of an activation over the baseline's; it is
// printed only when one activation and one baseline run add the same rows (the steps, the
// finished ones, the log rows).
//
// After the series (thousands of wake-ups of the one instance) it prints what the
// run-state folder holds: one state per activation a step back can return to (back to the
// first), and nothing else.

#include "tests/agents/workflow_world.h"

#include "bench/agents/activation_bare_statements.h"
#include "bench/support/ratio_reporter.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace zentra;

namespace {

struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    QString instance;
    QString process;
    std::optional<bench::BareStatements> bare;
    Setting()
    {
        world = std::make_unique<test::WorkflowWorld>(dir.path(), true);
        world->definePrototype(QStringLiteral("TICK"),
                               QStringLiteral("start_bpm_activity \"Tick\"\nstart_action\nfor i = 1 to 100000000\n"
                                              "callwait bpm_assign_job(\"Tick\", \"admin\", \"\")\nnext\nend_action"));
        world->serverAction(QStringLiteral("start_agent"), {QStringLiteral("TICK"), QStringLiteral("admin"), QString(),
                                                            QString(), QStringLiteral("NOWAIT")});
        instance = world->value(QStringLiteral("SELECT AGENTNAME FROM OV_AGENT WHERE AG_ID <> ''"));
        process = world->value(QStringLiteral("SELECT OV_PROCESS FROM OV_PROCESS"));
        bare.emplace(bench::RawHandle(*world->session->Connection));
    }
};

Setting& setting()
{
    static Setting instance;
    return instance;
}

void Activation(benchmark::State& state)
{
    Setting& s = setting();
    for (auto _ : state) {
        const QString open = s.world->value(QStringLiteral("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0"));
        const QStringList reply = s.world->agentAction(
            s.instance, QStringLiteral("agent_rerun"),
            {QStringLiteral("userstependded"), open, QStringLiteral("1"), s.process, QStringLiteral("admin")});
        if (reply.value(0) != u"ok")
            state.SkipWithError("the wake-up failed");
    }
}

void BareRows(benchmark::State& state)
{
    Setting& s = setting();
    for (auto _ : state)
        RunActivationBareStatements(*s.bare, s.process.toLongLong());
}

// Whether an activation and the baseline add the same rows; says what each added.
bool sameRowsAdded()
{
    Setting& s = setting();
    return SameRowsAsBareStatements(s.world->session, *s.bare, s.process.toLongLong(), [&] {
        const QString open = s.world->value(QStringLiteral("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0"));
        s.world->agentAction(
            s.instance, QStringLiteral("agent_rerun"),
            {QStringLiteral("userstependded"), open, QStringLiteral("1"), s.process, QStringLiteral("admin")});
    });
}

// The run-state folder after every activation the program ran: its files and bytes, and
// the files over the states a step back can reach (1 to the step counter less one).
void printRunStateFolder()
{
    Setting& s = setting();
    const QFileInfoList files =
        QDir(s.dir.filePath(QStringLiteral("RESOURCES/AGENTS"))).entryInfoList(QDir::Files | QDir::Hidden);
    qint64 bytes = 0;
    for (const QFileInfo& file : files)
        bytes += file.size();
    const qint64 reachable = s.world->agent(s.instance).GetVar(QStringLiteral("__ov_curr_step"), 0).toLongLong() - 1;
    std::printf("run-state folder after %lld activations of one instance: %lld files, %lld bytes (%lld per file)\n",
                static_cast<long long>(reachable), static_cast<long long>(files.size()), static_cast<long long>(bytes),
                static_cast<long long>(files.isEmpty() ? 0 : bytes / files.size()));
    if (reachable > 0)
        std::printf("run-state files / the states a step back can return to (aim = 1): %.2f\n",
                    double(files.size()) / double(reachable));
}

// The process's CPU time, whatever thread does the work: beside the wall time it shows how
// much of an activation is waiting rather than working.
BENCHMARK(Activation)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BareRows)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv)
{
    const bool same = sameRowsAdded();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(same, "Activation", "BareRows",
                        "time of an agent's activation (wake, variable, step, sleep) / its bare rows (aim by wall "
                        "time <= 10)");
    reporter.PrintCpuRatio(same, "Activation", "BareRows",
                           "CPU time of an agent's activation / its bare rows (no aim: shown beside the wall time)");
    benchmark::Shutdown();
    printRunStateFolder();
    return 0;
}
