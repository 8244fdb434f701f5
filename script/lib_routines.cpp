// The library routines that user-procedure calls fall back to.

#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

namespace {

// The check digit test of a Greek tax registration number: nine digits, the last being
// the weighted sum of the first eight, modulo 11, modulo 10.
bool checkAfm(const QString& number)
{
    const QString n = number.trimmed();
    if (n.size() != 9)
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        if (!n[i].isDigit() || n[i].unicode() > '9')
            return false;
    for (int i = 0; i < 8; ++i)
        sum += n[i].digitValue() << (8 - i);
    return (sum % 11) % 10 == n[8].digitValue();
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
