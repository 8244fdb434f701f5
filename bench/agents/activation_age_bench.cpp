// Activations of one agent while the run-state folder it shares holds 0, 10,000 and
// 100,000 earlier files (other instances' states, as a server that has run for a while
// keeps them). Each wake-up finishes the step the agent waits on, resumes from its
// run-state file and goes back to sleep with a new one. The baseline is the bare
// statements of one activation's rows in one transaction on the same session. Printed:
// activations per second at each size, the time of one over the baseline's, and the rate
// at the largest size over the rate with an empty folder (flat is 1); the ratios only when one
// activation and one baseline run add the same rows.

#include "tests/agents/workflow_world.h"

#include "bench/agents/activation_bare_statements.h"
#include "bench/support/ratio_reporter.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zentra;

namespace {

constexpr int kFolderSizes[] = {0, 10000, 100000};

struct Setting {
    QTemporaryDir dir;
    std::unique_ptr<test::WorkflowWorld> world;
    QString instance;
    QString process;
    std::optional<bench::BareStatements> bare;
    int earlierFiles = 0;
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
    // Other instances' states, up to `count` of them.
    void growFolder(int count)
    {
        const QString agents = dir.filePath(QStringLiteral("RESOURCES/AGENTS/"));
        const QByteArray state(600, 'x');
        for (; earlierFiles < count; ++earlierFiles) {
            QFile file(agents + QStringLiteral("OLD%1.%2.1.pr").arg(earlierFiles % 97).arg(earlierFiles));
            if (file.open(QIODevice::WriteOnly))
                file.write(state);
        }
    }
};

Setting& setting()
{
    static Setting instance;
    return instance;
}

bool activate(Setting& s)
{
    const QString open = s.world->value(QStringLiteral("SELECT MAX(OV_STEP) FROM OV_STEP WHERE FINISHED = 0"));
    const QStringList reply = s.world->agentAction(
        s.instance, QStringLiteral("agent_rerun"),
        {QStringLiteral("userstependded"), open, QStringLiteral("1"), s.process, QStringLiteral("admin")});
    return reply.value(0) == u"ok";
}

void Activation(benchmark::State& state, int earlierFiles)
{
    Setting& s = setting();
    s.growFolder(earlierFiles);
    // The files just made changed the folder behind the process's back: the first lookup
    // lists it once, as a server does once after another program wrote there. That one
    // listing is left out; what is measured is every activation after it.
    activate(s);
    for (auto _ : state)
        if (!activate(s))
            state.SkipWithError("the wake-up failed");
}

void BareRows(benchmark::State& state)
{
    Setting& s = setting();
    for (auto _ : state)
        RunActivationBareStatements(*s.bare, s.process.toLongLong());
}

std::string activationName(int earlierFiles)
{
    return "Activation/" + std::to_string(earlierFiles);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Setting& s = setting();
    const bool same = SameRowsAsBareStatements(s.world->session, *s.bare, s.process.toLongLong(), [&] { activate(s); });
    // The baseline first and last: the rows the activations add make both a little slower.
    benchmark::RegisterBenchmark("BareRows", BareRows)->Unit(benchmark::kMillisecond);
    for (const int size : kFolderSizes)
        benchmark::RegisterBenchmark(activationName(size).c_str(), Activation, size)->Unit(benchmark::kMillisecond);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times["BareRows"];
    double emptyFolder = 0;
    double largest = 0;
    for (const int size : kFolderSizes) {
        const double time = reporter.times[activationName(size)];
        if (!same || time <= 0 || bare <= 0)
            continue;
        // Times are in the unit asked for above: milliseconds.
        std::printf("activations per second with %d earlier files: %.0f; time of one / its bare rows (aim <= 10): "
                    "%.2f\n",
                    size, 1000.0 / time, time / bare);
        if (size == 0)
            emptyFolder = time;
        largest = time;
    }
    if (emptyFolder > 0 && largest > 0)
        std::printf("activation rate with %d earlier files / with none (aim: flat, about 1): %.2f\n",
                    kFolderSizes[std::size(kFolderSizes) - 1], emptyFolder / largest);
    benchmark::Shutdown();
    return 0;
}
