/*
 * Connects three script built-ins to one telephony engine through a slot that their closures
 * share. The slot starts with its wiring alone; "Initialize" fills in the provider and the engine,
 * loads and starts the lines, then runs the script's OnInitialize. Later commands and queries go
 * straight to the engine in the slot, and log texts go to its WriteLog.
 */
#include "devices/telephony_builtins.h"

#include "platform/format/number_text.h"
#include "script/builtin_signature.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra::devices {

namespace {

TZHBTAPI& Started(TZHBTAPI* engine)
{
    if (!engine)
        throw EScriptError(
            QStringLiteral("The telephony engine is not started: run hbtapi_proc(\"Initialize\", mode) first"));
    return *engine;
}

}  // namespace

void StartTelephonyEngine(TelephonyEngineSlot& slot, const QString& mode, ScriptEngine& engine, TZThread* session)
{
    // A repeated "Initialize" ends here whatever mode it names, so the first mode stays and
    // OnInitialize does not run again.
    if (slot.engine)
        return;
    // The engine holds the provider by reference, so the slot must own it. Being declared before
    // the engine there, it is also destroyed after it.
    slot.provider = slot.wiring.provider();
    TelephonyHost host = slot.wiring.host(session);
    // Copied before the host is moved into the engine, because the moved-from host can no longer
    // be relied on to hold it.
    const auto runLine = host.runScriptLine;
    // Kept from here on, even when opening its lines fails below.
    slot.engine = std::make_unique<TZHBTAPI>(*slot.provider, engine.objects(), std::move(host));
    slot.engine->LoadLines(mode);
    slot.engine->StartLines();
    // Runs last, with the slot filled and the lines started, so OnInitialize can itself use the
    // telephony built-ins.
    if (runLine)
        runLine(QStringLiteral("call OnInitialize()"));
}

std::shared_ptr<TelephonyEngineSlot> RegisterTelephonyBuiltins(ScriptEngine& engine, TelephonyWiring wiring)
{
    auto state = std::make_shared<TelephonyEngineSlot>();
    state->wiring = std::move(wiring);
    engine.commands().add(QStringLiteral("hbtapi_proc"), Signature{ArgKind::Text}.Rest(ArgKind::Text),
                          [state](CommandCall& call) {
                              const QString name = call.args.at(0);
                              // The count includes the command name: "Initialize" with a mode
                              // counts 2, which leaves one text from position 1.
                              const QStringList args = call.args.texts(1, std::max(call.count - 1, 0));
                              TelephonyEngineSlot& slot = *state;
                              if (name == QLatin1String("Initialize")) {
                                  StartTelephonyEngine(slot, args.value(0), call.engine, call.session);
                                  return;
                              }
                              Started(slot.engine.get()).Command(name, args);
                          });
    engine.functions().add(QStringLiteral("hbtapi_func"),
                           Signature{ArgKind::Text}.Rest(ArgKind::Text).Returns(ArgKind::Text),
                           [state](FunctionCall& call) {
                               const QStringList args = call.args.texts(1, std::max(call.count - 1, 0));
                               call.result = Started(state->engine.get()).Function(call.args.at(0), args);
                           });
    engine.commands().add(QStringLiteral("TapiProgFileAdd"),
                          UpTo(Signature{}.Optional({ArgKind::Whole}), ArgKind::Text, 15), [state](CommandCall& call) {
                              TZHBTAPI* engine = state->engine.get();
                              // Unlike the other two built-ins, a log line written before the
                              // engine exists is dropped without an error.
                              if (!engine)
                                  return;
                              qint64 line = -1;
                              if (!TryStrToInt64(call.args.at(0), line))
                                  line = -1;
                              if (line < 0)
                                  return;
                              // Compared as 64 bits before the cast to int, so a huge number
                              // cannot wrap round to a valid line. With 8 lines, 7 is the last
                              // index accepted and 8 raises, while negative or unreadable numbers
                              // were dropped above.
                              if (line >= engine->LineCount())
                                  throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(line));
                              engine->WriteLog(int(line), call.args.texts(1, 15));
                          });
    return state;
}

}  // namespace zentra::devices
