// The run loop with the developer's debugger attached to the thread but nowhere told to
// stop, against the same runs with no debugger: a script of calls, arithmetic and string
// building run for a session with the developer right (so every run and call asks the
// debugger whether it watches). Prints the ratio of the least CPU times (aim: close to 1,
// at most 1.05) when both sides wrote the same results.

#include "bench/support/ratio_reporter.h"
#include "core/user_rights.h"
#include "core/zthread.h"
#include "devtools/debugger.h"
#include "script/engine.h"
#include "script/procedure.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace zentra;

namespace {

const char* const kScript = "lib\n"
                            "proc Main()\n"
                            "s = \"\"\n"
                            "total = 0\n"
                            "for i = 1 to 2000\n"
                            "t = Twice(i)\n"
                            "if t > 100 then\n"
                            "total = total + t * 3 - 1\n"
                            "else\n"
                            "total = total + 1\n"
                            "endif\n"
                            "s = strcat(s, \"x\")\n"
                            "next\n"
                            "end\n"
                            "fun Twice(n)\n"
                            "result = n * 2\n"
                            "end";

struct Bench {
    ScriptHost host;
    ScriptEngine engine{&host};
    TZThread session;
    TProcedure library{engine};
    Bench()
    {
        session.State<UserRights>().Developer = true;
        library.SetSource(QString::fromLatin1(kScript).split(u'\n'));
        library.Compile(&session);
    }
    QString run()
    {
        TProcedure& main = *library.subProcedures().front();
        main.SetActiveLine(0);
        main.ExecLine(&session);
        QString total;
        int typeCode = 0;
        library.GetVar(QStringLiteral("total"), total, typeCode, 0);
        return total;
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

QString g_results[2];

void runs(benchmark::State& state, bool attached)
{
    DeveloperDebugger debugger(bench().engine);
    if (attached)
        debugger.Install();
    for (auto _ : state)
        g_results[attached ? 1 : 0] = bench().run();
    debugger.Uninstall();
}

void BM_HookAttached(benchmark::State& state)
{
    runs(state, true);
}
void BM_NoHook(benchmark::State& state)
{
    runs(state, false);
}

BENCHMARK(BM_NoHook)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HookAttached)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    zentra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double attached = reporter.leastCpuTimes["BM_HookAttached"];
    const double bare = reporter.leastCpuTimes["BM_NoHook"];
    if (!g_results[0].isEmpty() && g_results[0] == g_results[1] && bare > 0)
        std::printf("debugger attached, not stopping vs no debugger, CPU time: %.3f\n", attached / bare);
    benchmark::Shutdown();
    return 0;
}
