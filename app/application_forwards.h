#pragma once
// What every subsystem's ports ask of the application object in the same words: a message
// to the user by key and the desktop's open action, forwarded to the slots the composition
// root fills (both required, so set whenever the program runs; a test without them does
// without).

#include "application/appl.h"

#include <QString>

#include <functional>

namespace zentra {

inline std::function<void(const QString& key, const QString& text)> ForwardUserMessage(TDAppl& appl)
{
    return [&appl](const QString& key, const QString& text) {
        if (appl.Services.ShowUserMessage)
            appl.Services.ShowUserMessage(key, text);
    };
}

inline std::function<void(const QString& target)> ForwardOpenWithShell(TDAppl& appl)
{
    return [&appl](const QString& target) {
        if (appl.Services.OpenWithShell)
            appl.Services.OpenWithShell(target);
    };
}

}  // namespace zentra
