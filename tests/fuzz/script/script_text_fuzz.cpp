// Fuzz target: arbitrary bytes as an OrvoScript text (code page 1253), compiled and run as
// a procedure under a statement budget, run as a command text and evaluated as an
// expression text. Any outcome but a crash or a hang is fine.

#include "platform/base/codepage.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/rule_text.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

void runProcedure(ScriptEngine& engine, TProcedure& p)
{
    ScriptRunState& rs = RunState();
    rs = ScriptRunState{};
    rs.StepBudget = 20000;
    try {
        p.ExecLine(nullptr);
    } catch (const std::exception&) {
    }
    rs = ScriptRunState{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = cp1253::decode(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ScriptHost host;
    ScriptEngine engine(&host);
    engine.commands().add(QStringLiteral("Sleep"), [](CommandCall&) {});

    TProcedure p(engine);
    p.SetSource(text.split(u'\n'));
    p.Compile(nullptr);
    runProcedure(engine, p);
    for (auto& sub : p.subProcedures())
        runProcedure(engine, *sub);

    RunState().StepBudget = 20000;
    try {
        engine.RunCommandText(text, nullptr, nullptr);
    } catch (const std::exception&) {
    }
    try {
        QString result;
        int typeCode = 6;
        engine.EvaluateExpression(nullptr, u'=' + text, false, result, nullptr, nullptr, typeCode);
    } catch (const std::exception&) {
    }
    const QStringList lines = text.split(u'\n');
    SplitRuleText(engine, lines.value(0), lines, lines, false);
    SplitLineTokens(engine, text);
    RunState() = ScriptRunState{};
    return 0;
}
