/*
 * Registers script names whose feature is absent, so that calling one raises a script error saying
 * what it needs. A table lists the names, and each row becomes either a function or a command
 * whose handler does nothing but call ThrowNeedsMissing.
 */
#include "builtins/missing_features.h"

#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

// Never returns; `function` only picks the word in the message, as in "The function dcol_start
// needs ...".
void ThrowNeedsMissing(const QString& name, const QString& what, bool function)
{
    throw EScriptError(QStringLiteral("The %1 %2 needs %3, which this system does not have yet")
                           .arg(function ? QStringLiteral("function") : QStringLiteral("command"), name, what));
}

namespace {

struct Waiting {
    const char* name;
    bool function;
    const char* what;
};

const char* const kDataCollection = "data collection (its collector form and the OV_DATACOLLECT tables)";

const Waiting kWaiting[] = {
    {"dcol_start", true, kDataCollection},
    {"dcol_additem", true, kDataCollection},
    {"mail_checkdatacollector", true, kDataCollection},
    {"dcol_set", false, kDataCollection},
    {"dcol_setitem", false, kDataCollection},
    {"dcol_end", false, kDataCollection},
};

}  // namespace

void RegisterMissingFeatureBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    for (const Waiting& w : kWaiting) {
        const QString name = QString::fromLatin1(w.name);
        const QString what = QString::fromLatin1(w.what);
        // Rest(Text) takes further arguments of a call, so the script meets this message and not a
        // complaint about the argument count.
        if (w.function)
            engine.functions().add(name, Takes().Rest(Text),
                                   [name, what](FunctionCall&) { ThrowNeedsMissing(name, what, true); });
        else
            engine.commands().add(name, Takes().Rest(Text),
                                  [name, what](CommandCall&) { ThrowNeedsMissing(name, what); });
    }
}

}  // namespace zentra
