// The same work in OrvoScript and in Lua 5.4: a loop of arithmetic, string building and
// procedure calls, a loop over an array variable, a loop of calls that pass several
// arguments and build a text from them, and a loop of plain calls that build no text on
// either side. Each OrvoScript figure is reported with its ratio to Lua's time for the
// same work, measured in the same run; the "Walked" figures run the same texts with every
// line's tokens walked (the instructions off), and a loop of lines the instructions leave
// to the walk is timed against itself walked. The scripts run on the engine the
// application's start-up makes (its forms' script host, every part's built-ins and
// classes), as an application's do. A figure is printed only when the script's result
// equals Lua's (aim: at most 3 times Lua's time, printed with each figure).

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "script/engine.h"
#include "script/procedure.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <time.h>

namespace {

using namespace zentra;

// The CPU time of this thread: on a busy machine the wall clock of either side counts
// the time other processes took from it, and the ratio swings with the load.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* const kScriptLoop = "lib\n"
                                "proc Main()\n"
                                "s = \"\"\n"
                                "total = 0\n"
                                "for i = 1 to 2000\n"
                                "t = Twice(i)\n"
                                "total = total + t * 3 - 1\n"
                                "s = strcat(s, \"x\")\n"
                                "next\n"
                                "end\n"
                                "fun Twice(n)\n"
                                "result = n * 2\n"
                                "end";

const char* const kLuaLoop = "local function twice(n) return n * 2 end\n"
                             "local s = ''\n"
                             "local total = 0\n"
                             "for i = 1, 2000 do\n"
                             "  local t = twice(i)\n"
                             "  total = total + t * 3 - 1\n"
                             "  s = s .. 'x'\n"
                             "end\n"
                             "return total\n";

const char* const kScriptArray = "for i = 1 to 2000\n"
                                 "a[i] = i\n"
                                 "next\n"
                                 "sum = 0\n"
                                 "for i = 1 to 2000\n"
                                 "sum = sum + a[i]\n"
                                 "next";

// The script's array variable lives on between runs, its storage grown once: the Lua
// table is kept between runs too, so neither side pays for growing it after the first.
const char* const kLuaArray = "local a = kept_array or {}\n"
                              "kept_array = a\n"
                              "for i = 1, 2000 do a[i] = i end\n"
                              "local sum = 0\n"
                              "for i = 1, 2000 do sum = sum + a[i] end\n"
                              "return sum\n";

const char* const kScriptCalls = "lib\n"
                                 "proc Main()\n"
                                 "total = 0\n"
                                 "for i = 1 to 2000\n"
                                 "label = Label(\"item\", i, \"/\")\n"
                                 "total = total + Sum3(i, 2, 3)\n"
                                 "next\n"
                                 "end\n"
                                 "fun Label(tag, n, sep)\n"
                                 "result = strcat(tag, sep, n, sep, tag)\n"
                                 "end\n"
                                 "fun Sum3(a, b, c)\n"
                                 "result = a + b * c\n"
                                 "end";

const char* const kLuaCalls = "local function label(tag, n, sep) return tag .. sep .. n .. sep .. tag end\n"
                              "local function sum3(a, b, c) return a + b * c end\n"
                              "local total = 0\n"
                              "local l\n"
                              "for i = 1, 2000 do\n"
                              "  l = label('item', i, '/')\n"
                              "  total = total + sum3(i, 2, 3)\n"
                              "end\n"
                              "return total\n";

// Plain calls alone: each turn calls a function of one argument and one of three, and adds
// their results; no text is built on either side.
const char* const kScriptPlainCalls = "lib\n"
                                      "proc Main()\n"
                                      "total = 0\n"
                                      "for i = 1 to 2000\n"
                                      "total = total + Twice(i)\n"
                                      "total = total + Sum3(i, 2, 3)\n"
                                      "next\n"
                                      "end\n"
                                      "fun Twice(n)\n"
                                      "result = n * 2\n"
                                      "end\n"
                                      "fun Sum3(a, b, c)\n"
                                      "result = a + b * c\n"
                                      "end";

const char* const kLuaPlainCalls = "local function twice(n) return n * 2 end\n"
                                   "local function sum3(a, b, c) return a + b * c end\n"
                                   "local total = 0\n"
                                   "for i = 1, 2000 do\n"
                                   "  total = total + twice(i)\n"
                                   "  total = total + sum3(i, 2, 3)\n"
                                   "end\n"
                                   "return total\n";

const char* const kScriptUnmodelled = "for i = 1 to 2000\n"
                                      "if i > 0 then x = i\n"
                                      "if i < 0 then x = 0\n"
                                      "next";

// Runs the text with the instructions on or off (walked) for as long as the benchmark runs.
struct WalkSwitch {
    explicit WalkSwitch(bool walk) { RunState().WalkOnly = walk; }
    ~WalkSwitch() { RunState().WalkOnly = false; }
};

// The engine as the application's start-up makes it, its registry in a private folder.
struct ApplicationEngine {
    QTemporaryDir registry;
    TDAppl appl;
    TSessionPool sessions{appl};
    AgentServicesPtr services;
    ScriptEngine* engine = nullptr;
    ApplicationEngine()
    {
        qputenv("ZENTRA_REGISTRY_ROOT", registry.filePath(QStringLiteral("registry")).toUtf8());
        services = RegisterAllServices(appl, sessions);
        engine = AgentEngine();
    }
};

ApplicationEngine& application()
{
    static ApplicationEngine made;
    return made;
}

// The ratio of each benchmark's last run, by its label; left out when its results differed.
std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> kept;
    return kept;
}
// Why a label has no ratio.
std::map<std::string, std::string>& differences()
{
    static std::map<std::string, std::string> kept;
    return kept;
}

// The two sides must do the same work: the variable resultName of the script and the
// value the Lua chunk returns agree, or the benchmark reports an error.
void runScript(benchmark::State& state, const char* label, const char* scriptText, const char* luaText,
               const char* resultName, bool library, bool walk = false)
{
    const WalkSwitch walking(walk);
    TProcedure p(*application().engine);
    p.SetSource(QString::fromLatin1(scriptText).split(u'\n'));
    p.Compile(nullptr);
    TProcedure& target = library ? *p.subProcedures()[0] : p;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, luaText);
    // The two run in turn, each timed by the CPU time it took.
    double scriptTime = 0, luaTime = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        target.ExecLine(nullptr);
        const double s = threadSeconds() - start;
        scriptTime += s;
        state.SetIterationTime(s);
        start = threadSeconds();
        lua_pushvalue(L, -1);
        lua_call(L, 0, 1);
        luaTime += threadSeconds() - start;
        lua_pop(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_call(L, 0, 1);
    const lua_Integer luaResult = lua_tointeger(L, -1);
    lua_close(L);
    QString scriptResult;
    int typeCode = 0;
    target.GetVar(QString::fromLatin1(resultName), scriptResult, typeCode, 0);
    if (scriptResult != QString::number(luaResult)) {
        const std::string error = QStringLiteral("%1 is %2 in the script, %3 in Lua")
                                      .arg(QString::fromLatin1(resultName), scriptResult)
                                      .arg(luaResult)
                                      .toStdString();
        state.SkipWithError(error.c_str());
        ratios().erase(std::string("OrvoScript / Lua 5.4, ") + label);
        differences()[std::string("OrvoScript / Lua 5.4, ") + label] = error;
        return;
    }
    state.counters["ratio_to_lua"] = luaTime > 0 ? scriptTime / luaTime : 0;
    ratios()[std::string("OrvoScript / Lua 5.4, ") + label] = scriptTime / luaTime;
}

void BM_LoopWithCallsAndStrings(benchmark::State& state)
{
    runScript(state, "loop with calls and strings", kScriptLoop, kLuaLoop, "total", true);
}
void BM_ArrayLoop(benchmark::State& state)
{
    runScript(state, "array loop", kScriptArray, kLuaArray, "sum", false);
}

void BM_CallsWithArgumentsAndTexts(benchmark::State& state)
{
    runScript(state, "calls with arguments and texts", kScriptCalls, kLuaCalls, "total", true);
}

void BM_PlainCalls(benchmark::State& state)
{
    runScript(state, "plain calls", kScriptPlainCalls, kLuaPlainCalls, "total", true);
}

void BM_LoopWithCallsAndStringsWalked(benchmark::State& state)
{
    runScript(state, "loop with calls and strings, walked", kScriptLoop, kLuaLoop, "total", true, true);
}
void BM_ArrayLoopWalked(benchmark::State& state)
{
    runScript(state, "array loop, walked", kScriptArray, kLuaArray, "sum", false, true);
}
void BM_CallsWithArgumentsAndTextsWalked(benchmark::State& state)
{
    runScript(state, "calls with arguments and texts, walked", kScriptCalls, kLuaCalls, "total", true, true);
}

// Lines the instructions do not model cost what they cost walked: the ratio of the run
// with the instructions to the same run walked.
void BM_UnmodelledLines(benchmark::State& state)
{
    TProcedure p(*application().engine);
    p.SetSource(QString::fromLatin1(kScriptUnmodelled).split(u'\n'));
    p.Compile(nullptr);
    double compiledTime = 0, walkedTime = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        p.ExecLine(nullptr);
        const double s = threadSeconds() - start;
        compiledTime += s;
        state.SetIterationTime(s);
        const WalkSwitch walking(true);
        start = threadSeconds();
        p.ExecLine(nullptr);
        walkedTime += threadSeconds() - start;
    }
    state.counters["ratio_to_walk"] = walkedTime > 0 ? compiledTime / walkedTime : 0;
    ratios()["unmodelled lines with the instructions / walked"] = compiledTime / walkedTime;
}

BENCHMARK(BM_LoopWithCallsAndStrings)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallsWithArgumentsAndTexts)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopWithCallsAndStringsWalked)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayLoopWalked)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallsWithArgumentsAndTextsWalked)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnmodelledLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Each run against Lua is held to at most three times Lua's time; the walked runs are
    // shown beside them.
    for (const auto& [label, ratio] : ratios())
        std::printf("%s (CPU time%s): %.2f\n", label.c_str(), label.starts_with("OrvoScript / Lua") ? ", aim <= 3" : "",
                    ratio);
    for (const auto& [label, difference] : differences())
        std::printf("%s: not compared, %s\n", label.c_str(), difference.c_str());
    benchmark::Shutdown();
    return 0;
}
