// The same work in OrvoScript and in Lua 5.4: a loop of arithmetic, string building and
// procedure calls, and a loop over an array variable. Each OrvoScript figure is reported
// with its ratio to Lua's time for the same work, measured in the same run.

#include "script/engine.h"
#include "script/procedure.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>

namespace {

using namespace zentra;

constexpr int kLoops = 2000;

const char* const kScriptLoop =
    "lib\n"
    "proc Main()\n"
    "s = \"\"\n"
    "total = 0\n"
    "for i = 1 to 2000\n"
    "total = total + Twice(i) * 3 - 1\n"
    "s = strcat(s, \"x\")\n"
    "next\n"
    "end\n"
    "fun Twice(n)\n"
    "result = n * 2\n"
    "end";

const char* const kLuaLoop =
    "local function twice(n) return n * 2 end\n"
    "local s = ''\n"
    "local total = 0\n"
    "for i = 1, 2000 do\n"
    "  total = total + twice(i) * 3 - 1\n"
    "  s = s .. 'x'\n"
    "end\n";

const char* const kScriptArray =
    "for i = 1 to 2000\n"
    "a[i] = i\n"
    "next\n"
    "sum = 0\n"
    "for i = 1 to 2000\n"
    "sum = sum + a[i]\n"
    "next";

const char* const kLuaArray =
    "local a = {}\n"
    "for i = 1, 2000 do a[i] = i end\n"
    "local sum = 0\n"
    "for i = 1, 2000 do sum = sum + a[i] end\n";

double luaSeconds(const char* code, int repeats) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, code);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    const auto end = std::chrono::steady_clock::now();
    lua_close(L);
    return std::chrono::duration<double>(end - start).count();
}

void runScript(benchmark::State& state, const char* scriptText, const char* luaText, bool library) {
    ScriptEngine engine;
    TProcedure p(engine);
    p.SetSource(QString::fromLatin1(scriptText).split(u'\n'));
    p.Compile(nullptr);
    TProcedure& target = library ? *p.SubProcedures[0] : p;
    double scriptTime = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        target.ExecLine(nullptr);
        scriptTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    const double lua = luaSeconds(luaText, runs);
    state.counters["ratio_to_lua"] = lua > 0 ? scriptTime / lua : 0;
}

void BM_LoopWithCallsAndStrings(benchmark::State& state) { runScript(state, kScriptLoop, kLuaLoop, true); }
void BM_ArrayLoop(benchmark::State& state) { runScript(state, kScriptArray, kLuaArray, false); }

BENCHMARK(BM_LoopWithCallsAndStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
