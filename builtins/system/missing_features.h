#pragma once
// Built-ins whose work belongs to a window or a service this system does not have yet
// fail with one message that names the built-in and what it waits for, so a script's
// author learns what is missing rather than that the name is unknown.

#include <QString>

namespace zentra {

class ScriptEngine;

// Throws the script error "The command <name> needs <what>, which this system does not
// have yet" ("function" for a function).
[[noreturn]] void ThrowNeedsMissing(const QString& name, const QString& what, bool function = false);
// The same said as a message, for a built-in that waits as a whole (script/pending_builtin.h).
QString NeedsMissingMessage(const QString& name, const QString& what, bool function = false);

// The data-collection built-ins (the collector form's), the posting engine's running
// balances.
void RegisterMissingFeatureBuiltins(ScriptEngine& engine);

}  // namespace zentra
