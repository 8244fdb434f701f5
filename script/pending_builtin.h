#pragma once
// A built-in whose work another part of the program brings: a call stops the script with
// a message that names the command and what it waits for. Kept as a type of its own, so
// that the running program can be asked, name by name, which of its built-ins still wait
// (the probe of every name against the program's wiring reads it).

#include "script/engine.h"

#include <QString>

#include <optional>

namespace zentra {

struct PendingCommand {
    QString message;
    void operator()(CommandCall& call) const;
};

struct PendingFunction {
    QString message;
    void operator()(FunctionCall& call) const;
};

// What the registered built-in waits for (its message), or none when it does its work or
// no built-in has that name.
std::optional<QString> PendingCommandMessage(ScriptEngine& engine, const QString& name);
std::optional<QString> PendingFunctionMessage(ScriptEngine& engine, const QString& name);

}  // namespace zentra
