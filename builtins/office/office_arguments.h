#pragma once
// Small conversions the Office and file built-ins share.

#include "platform/base/exception_message.h"
#include "script/engine.h"

#include <QString>

namespace zentra {

// A whole number argument read leniently: the default for an empty or unreadable text.
int WholeOr(const QString& text, int def);
// A whole number argument read strictly: a script error for anything but a number.
int WholeStrict(const QString& text);

// Runs `work`; an error is shown to the user under `messageKey` and logged, and the
// script goes on.
template <typename Work>
void Reported(ScriptEngine& engine, const char* messageKey, Work work)
{
    try {
        work();
    } catch (const std::exception& error) {
        engine.host().ShowUserMessage(QString::fromLatin1(messageKey), QString());
        engine.host().LogException(ExceptionMessage(error));
    }
}

}  // namespace zentra
