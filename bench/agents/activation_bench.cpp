// Activations of a simple agent on SQLite: each wake-up finishes the step the agent waits
// on, resumes its loop from the run-state file, sets its loop variable, makes the next
// step and goes back to sleep (a new run-state file). The baseline is the bare
// statements those rows need (the finish, the new step, the log row) in one transaction
// on the same session. The figure is the time of an activation over the baseline's; it is
// printed only when one activation and one baseline run add the same rows (the steps, the
// finished ones, the log rows).

#include "tests/agents/workflow_world.h"

#include "bench/agents/activation_bare_statements.h"
#include "bench/support/ratio_reporter.h"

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

BENCHMARK(Activation)->Unit(benchmark::kMillisecond);
BENCHMARK(BareRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const bool same = sameRowsAdded();
    return bench::RunAndPrintRatio(argc, argv, "Activation", "BareRows",
                                   "time of an agent's activation (wake, variable, step, sleep) / its bare rows "
                                   "(aim by wall time <= 10)",
                                   same);
}
