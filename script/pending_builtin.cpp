#include "script/pending_builtin.h"

#include "script/script_error.h"

namespace zentra {

void PendingCommand::operator()(CommandCall&) const
{
    throw EScriptError(message);
}

void PendingFunction::operator()(FunctionCall&) const
{
    throw EScriptError(message);
}

std::optional<QString> PendingCommandMessage(ScriptEngine& engine, const QString& name)
{
    const std::shared_ptr<CommandHandler> handler = engine.commands().find(name);
    const PendingCommand* pending = handler ? handler->target<PendingCommand>() : nullptr;
    return pending ? std::optional<QString>(pending->message) : std::nullopt;
}

std::optional<QString> PendingFunctionMessage(ScriptEngine& engine, const QString& name)
{
    const std::shared_ptr<FunctionHandler> handler = engine.functions().find(name);
    const PendingFunction* pending = handler ? handler->target<PendingFunction>() : nullptr;
    return pending ? std::optional<QString>(pending->message) : std::nullopt;
}

}  // namespace zentra
