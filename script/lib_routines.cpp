// The library routines that user-procedure calls fall back to.

#include "script/lib_routines.h"

#include "platform/base/log_sink.h"
#include "script/builtin_signature.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// The check digit test of a Greek tax registration number. Only a text of exactly nine
// characters is tested (any other text passes): the first eight, each read as a whole
// number (0 when it is none), weighted 256, 128, ... 2 and summed; the sum modulo 11,
// modulo 10, must be the ninth.
bool checkAfm(const QString& number)
{
    if (number.size() != 9)
        return true;
    qint64 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += StrToInt64Safe(number.mid(i, 1), 0) << (8 - i);
    return (sum % 11) % 10 == StrToInt64Safe(number.mid(8, 1), 0);
}

}  // namespace

void RegisterEngineLibRoutines(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // Called as a statement its answer goes nowhere: it does nothing.
    engine.libRoutines().add(QStringLiteral("CheckAFM"), Takes().Optional({Text}).Returns(Text),
                             [](FunctionCall& call) {
                                 call.result = checkAfm(call.args.at(0)) ? QStringLiteral("1") : QStringLiteral("0");
                             });
}

bool ScriptEngine::IsLibRoutine(const QString& name)
{
    static const QStringList kNames{"GetNextMasked", "calcUNCOST",  "GetUnitLast",   "GetActiveVadod",
                                    "CheckAFM",      "T_EVENTAuto", "PasswordToName"};
    return kNames.contains(name);
}

void ScriptEngine::CallLibRoutine(const QString& name, int argCount, const Arguments& args, QString& result,
                                  TZThread* session, ControlRef form, TComp& lexer, int functionFlag)
{
    // Names compare exactly. The table catches the routines' errors: they are logged and
    // the result is empty.
    const auto handler = IsLibRoutine(name) ? m_libRoutines.find(name) : nullptr;
    if (handler) {
        int typeCode = 1;
        FunctionCall call{*this, args, argCount, lexer, lexer.owner, session, form, result, typeCode, name};
        try {
            (*handler)(call);
        } catch (const std::exception& e) {
            LogError(e);
            result.clear();
        }
        return;
    }
    // PasswordToName works on the demonstration edit fields of forms.
    if (functionFlag == 0 && name == u"PasswordToName")
        return;
    host().UnresolvedCall(name, functionFlag != 0, lexer.owner);
}

}  // namespace zentra
