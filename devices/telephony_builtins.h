#pragma once
// The telephony engine's three built-ins: the statement "hbtapi_proc" (commands; the
// first argument names the command, compared with case), the function "hbtapi_func"
// (queries) and the statement "TapiProgFileAdd" (line index and 15 texts for the line's
// log). "Initialize" makes the process's one engine on the provider the program gives;
// every other command and query before it is a script error naming what to run first.

#include "devices/tapi_engine.h"

#include <functional>
#include <memory>

namespace zentra {
class ScriptEngine;
class TZThread;
}  // namespace zentra

namespace zentra::devices {

struct TelephonyWiring {
    // The provider the engine's lines open on, asked for once by "Initialize".
    std::function<std::shared_ptr<TelephonyProvider>()> provider;
    // The program around the engine, for the session the "Initialize" runs in.
    std::function<TelephonyHost(TZThread* session)> host;
};

// The engine and the provider its lines are open on, once "Initialize" has made them: one
// per script engine (the process has one), kept by its built-ins until the script engine
// ends, as the lines stay open until then.
struct TelephonyEngineSlot {
    TelephonyWiring wiring;
    std::shared_ptr<TelephonyProvider> provider;
    std::unique_ptr<TZHBTAPI> engine;
};

// What "Initialize" does: makes the engine in `mode` on the wiring's provider, opens its
// lines and runs "OnInitialize"; nothing once the engine is made.
void StartTelephonyEngine(TelephonyEngineSlot& slot, const QString& mode, ScriptEngine& engine, TZThread* session);

// Registers the built-ins; the slot they keep, for the program's line event bridge and
// for tests.
std::shared_ptr<TelephonyEngineSlot> RegisterTelephonyBuiltins(ScriptEngine& engine, TelephonyWiring wiring);

}  // namespace zentra::devices
