// The library routines that user-procedure calls fall back to.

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

void ScriptEngine::CallLibRoutine(const QString& name, int argCount, const Arguments& args, QString& result,
                                  TZThread* session, ControlRef form, TComp& lexer, int functionFlag)
{
    Q_UNUSED(argCount);
    Q_UNUSED(session);
    Q_UNUSED(form);
    if (functionFlag == 0) {
        // PasswordToName works on demonstration edit fields; without forms there are none.
        if (name != u"PasswordToName")
            host().UnresolvedCall(name, false, lexer.owner);
        return;
    }
    if (name == u"CheckAFM") {
        result = checkAfm(args.at(0)) ? QStringLiteral("1") : QStringLiteral("0");
    } else if (name == u"GetNextMasked" || name == u"T_EVENTAuto") {
        if (!args.at(0).isEmpty()) {
            result = args.at(0);
            return;
        }
        throw EScriptError(
            QStringLiteral("The function %1 (data sets, tables and lookups) is not available yet").arg(name));
    } else if (name == u"calcUNCOST" || name == u"GetUnitLast" || name == u"GetActiveVadod") {
        throw EScriptError(QStringLiteral("The function %1 (business calculations) is not available yet").arg(name));
    } else {
        host().UnresolvedCall(name, true, lexer.owner);
    }
}

}  // namespace zentra
