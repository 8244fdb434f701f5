// The run loop with the developer's debugger attached to the thread but nowhere told to
// stop, against the same runs with no debugger: a script of calls, arithmetic and string
// building run for a session with the developer right (so every run and call asks the
// debugger whether it watches). The two take turns run by run; prints the ratio of their
// least CPU times (aim: close to 1, at most 1.05) when both sides computed the same.

#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "devtools/debugger.h"
#include "script/engine.h"
#include "script/procedure.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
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

// The CPU time of this thread: on a busy machine the wall clock counts the time other
// processes took from it.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Per side (0 no debugger, 1 attached): the least CPU time of one run, and its result.
double g_least[2] = {1e9, 1e9};
QString g_results[2];

// The two sides take turns, run by run, so that a change of the machine's load or clock
// falls on both; each side's least time is kept.
void BM_HookOnAndOffInTurn(benchmark::State& state)
{
    DeveloperDebugger debugger(bench().engine);
    for (auto _ : state) {
        for (const int attached : {0, 1}) {
            if (attached)
                debugger.Install();
            const double start = threadSeconds();
            g_results[attached] = bench().run();
            const double spent = threadSeconds() - start;
            debugger.Uninstall();
            g_least[attached] = std::min(g_least[attached], spent);
        }
    }
}

BENCHMARK(BM_HookOnAndOffInTurn)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_results[0].isEmpty() && g_results[0] == g_results[1])
        std::printf("debugger attached, not stopping vs no debugger, least CPU time (aim <= 1.05): %.3f\n",
                    g_least[1] / g_least[0]);
    benchmark::Shutdown();
    return 0;
}
