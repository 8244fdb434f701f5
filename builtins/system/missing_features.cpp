/*
 * Registers script built-ins that can do nothing but fail, out of one table holding name, kind,
 * reason and signature. Registration builds each message once and stores it in a pending handler,
 * while ThrowNeedsMissing raises the same wording on the spot, so both routes read alike to a
 * script's author.
 */
#include "builtins/system/missing_features.h"

#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/pending_builtin.h"
#include "script/script_error.h"

namespace zentra {

QString NeedsMissingMessage(const QString& name, const QString& what, bool function)
{
    return QStringLiteral("The %1 %2 needs %3, which this system does not have yet")
        .arg(function ? QStringLiteral("function") : QStringLiteral("command"), name, what);
}

void ThrowNeedsMissing(const QString& name, const QString& what, bool function)
{
    throw EScriptError(NeedsMissingMessage(name, what, function));
}

namespace {

// Both strings are read with fromLatin1 at registration, so Greek letters in either would come out
// garbled.
struct Waiting {
    const char* name;
    bool function;
    const char* what;
    Signature takes;
};

const char* const kDataCollection = "data collection (its collector form and the OV_DATACOLLECT tables)";

using namespace builtin_kinds;
const Waiting kWaiting[] = {
    {"dcol_start", true, kDataCollection, Takes(Text)},
    {"dcol_additem", true, kDataCollection, Takes(Text)},
    {"mail_checkdatacollector", true, kDataCollection, Takes(Text, Text)},
    {"dcol_set", false, kDataCollection, UpTo(Takes(Text, Text), Text, 9)},
    {"dcol_setitem", false, kDataCollection, UpTo(Takes(Text), Text, 10)},
    {"dcol_end", false, kDataCollection, Takes(Text)},
};

}  // namespace

void RegisterMissingFeatureBuiltins(ScriptEngine& engine)
{
    for (const Waiting& w : kWaiting) {
        const QString name = QString::fromLatin1(w.name);
        const QString what = QString::fromLatin1(w.what);
        // The flag picks the registry as well as the word in the message, so an entry with the
        // wrong value would be absent where scripts call it.
        if (w.function)
            engine.functions().add(name, w.takes, PendingFunction{NeedsMissingMessage(name, what, true)});
        else
            engine.commands().add(name, w.takes, PendingCommand{NeedsMissingMessage(name, what, false)});
    }
}

}  // namespace zentra
