#pragma once
// One SMS sender identity of the application's SMS service account. The server binds an
// open workflow step to it while a message is under way.

#include <QString>

namespace zentra {

struct TSmsSenderID {
    QString SenderId;
    bool InUse = false;
    // The open workflow step bound to this identity; empty while none is.
    QString StepKey;
    QString ProcessKey;
    QString StepId;
    QString User;
    QString Agent;
};

}  // namespace zentra
