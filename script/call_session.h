#pragma once
// The session a built-in works on: the one its call carries. Every way into a script
// (a form's event, a received command, the program's start-up) passes its session, so a
// call without one is an error in the caller; it is reported as the script's error rather
// than answered on some other user's session.

#include "script/engine.h"
#include "script/script_error.h"

namespace zentra {

template <class Call>
TZThread& CallSession(const Call& call)
{
    if (!call.session)
        throw EScriptError(QStringLiteral("%1 needs a session").arg(call.name));
    return *call.session;
}

}  // namespace zentra
